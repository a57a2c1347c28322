#include "FileDialogs.h"

#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

namespace {

// Each queued answer: the files chosen, or nothing for a cancel.
std::deque<std::optional<QStringList>> answers;

class ShownDialog : public TOpenDialog
{
};

ShownDialog shown;

} // namespace

bool TFileDialog::Execute()
{
    shown.Filter = Filter;
    shown.FileName = FileName;
    shown.DefaultExt = DefaultExt;
    shown.Title = Title;
    shown.InitialDir = InitialDir;
    const QString proposed = FileName;
    QStringList chosen;
    for (;;) {
        if (!Choose(chosen)) {
            FileName = proposed;
            return false;
        }
        if (Accept(chosen))
            break;
        // Shown again on the name that the user turned down.
        FileName = chosen.first();
    }
    Files = chosen;
    FileName = chosen.first();
    return true;
}

bool TFileDialog::Choose(QStringList &chosen)
{
    if (!answers.empty()) {
        const std::optional<QStringList> answer = answers.front();
        answers.pop_front();
        if (!answer || answer->isEmpty())
            return false;
        chosen = *answer;
        return true;
    }
    if (qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL")) {
        std::fprintf(stderr, "A file dialog came up that no test answered: %s\n", qPrintable(Title));
        std::abort();
    }
    std::unique_ptr<QFileDialog> dialog(CreateQtDialog(DialogOwner()));
    KeepAboveOwner(dialog.get());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    chosen = dialog->selectedFiles();
    return !chosen.first().isEmpty();
}

bool TFileDialog::Accept(QStringList &)
{
    return true;
}

// Qt's own dialog everywhere, so that it lists what the program means: hidden files too, and "*.*"
// as every file, also one whose name has no dot.
namespace {

// The folder itself, or where it is missing (a desktop without a Desktop folder) the nearest folder
// above it that exists: Qt would otherwise propose the missing folder's name as the file name.
QString ExistingFolder(const QString &folder)
{
    QString path = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
    while (!path.isEmpty()) {
        if (QFileInfo(path).isDir())
            return path;
        const QString up = QFileInfo(path).path();
        if (up == path)
            break;
        path = up;
    }
    return QDir::homePath();
}

} // namespace

QFileDialog *TFileDialog::CreateQtDialog(QWidget *parent) const
{
    const QString folder = ExistingFolder(InitialDir);
    auto *dialog = new QFileDialog(parent, Title, folder, NameFilters());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    const QString proposed = QFileInfo(FileName).fileName().contains(u'*') ? QString() : FileName;
    if (!proposed.isEmpty())
        dialog->selectFile(QDir(folder).filePath(proposed));
    return dialog;
}

QFileDialog *TOpenDialog::CreateQtDialog(QWidget *parent) const
{
    QFileDialog *dialog = TFileDialog::CreateQtDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return dialog;
}

// The question before replacing comes after the default extension is added (Accept), not from Qt.
QFileDialog *TSaveDialog::CreateQtDialog(QWidget *parent) const
{
    QFileDialog *dialog = TFileDialog::CreateQtDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

bool TSaveDialog::Accept(QStringList &chosen)
{
    QString &name = chosen.first();
    if (!DefaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += u'.' + DefaultExt;
    if (!OverwritePrompt || !QFileInfo::exists(name))
        return true;
    const QString question =
        QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(name).fileName());
    return MessageDlg(question, mtWarning, {mbYes, mbNo}, 0) == mrYes;
}

void TFileDialog::setNextFileName(const QString &path)
{
    answers.emplace_back(QStringList{path});
}

void TFileDialog::setNextFiles(const QStringList &paths)
{
    answers.emplace_back(paths);
}

void TFileDialog::setNextCancel()
{
    answers.emplace_back(std::nullopt);
}

const TFileDialog &TFileDialog::lastShown()
{
    return shown;
}

void TFileDialog::reset()
{
    answers.clear();
    shown = ShownDialog();
}

// "Name|pattern|Name|pattern" becomes Qt's "Name (pattern)" lines; a bare pattern stays as it is.
// "*.*" means every file, as Qt's "*" does.
QString TFileDialog::NameFilters() const
{
    auto patterns = [](QString text) {
        QStringList list = text.replace(u';', u' ').split(u' ', Qt::SkipEmptyParts);
        for (QString &pattern : list)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        return list.join(u' ');
    };
    const QStringList parts = Filter.split(u'|');
    if (parts.size() < 2)
        return patterns(Filter);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + patterns(parts[i + 1]) + u')';
    return filters.join(QStringLiteral(";;"));
}
