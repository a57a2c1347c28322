#include "FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <deque>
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
    if (!answers.empty()) {
        const std::optional<QStringList> answer = answers.front();
        answers.pop_front();
        if (!answer || answer->isEmpty())
            return false;
        Files = *answer;
        FileName = answer->first();
        return true;
    }
    if (qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL")) {
        std::fprintf(stderr, "A file dialog came up that no test answered: %s\n", qPrintable(Title));
        std::abort();
    }
    return Show();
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
QString TFileDialog::NameFilters() const
{
    const QStringList parts = Filter.split(u'|');
    if (parts.size() < 2)
        return Filter;
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}

bool TOpenDialog::Show()
{
    const QString proposed = QFileInfo(FileName).fileName().contains(u'*') ? QString() : FileName;
    const QString start = QDir(InitialDir).filePath(proposed);
    const QStringList chosen =
        AllowMultiSelect
            ? QFileDialog::getOpenFileNames(QApplication::activeWindow(), Title, start, NameFilters())
            : QStringList{QFileDialog::getOpenFileName(QApplication::activeWindow(), Title, start, NameFilters())};
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    Files = chosen;
    FileName = chosen.first();
    return true;
}

bool TSaveDialog::Show()
{
    const QString proposed = QFileInfo(FileName).fileName().contains(u'*') ? QString() : FileName;
    QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), Title,
                                                  QDir(InitialDir).filePath(proposed), NameFilters());
    if (chosen.isEmpty())
        return false;
    if (!DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += u'.' + DefaultExt;
    FileName = chosen;
    return true;
}
