#pragma once

#include <QString>
#include <QStringList>

// The open and save dialogs. Their test seam: a test says which file the user will choose, or that
// the user cancels, then acts as the user would; the dialog is then not shown, and what it was set
// up with is kept for the test to read (lastShown). With QUORVELIX_NO_MODAL set (as in the tests),
// a dialog that no test answered ends the process instead of waiting.
class TFileDialog
{
public:
    QString Filter;     // "*.crp", or "Text|*.txt|All|*.*"
    QString FileName;   // in: the proposed name; out: the chosen file
    QString DefaultExt; // added to a chosen name without an extension
    QString Title;
    QString InitialDir;
    bool AllowMultiSelect = false; // open dialog: several files, in Files
    QStringList Files;             // the files chosen, when several may be

    virtual ~TFileDialog() = default;
    bool Execute();

    static void setNextFileName(const QString &path);
    static void setNextFiles(const QStringList &paths);
    static void setNextCancel();
    static const TFileDialog &lastShown();
    static void reset();

protected:
    virtual bool Show() = 0;
    QString NameFilters() const;
};

class TOpenDialog : public TFileDialog
{
protected:
    bool Show() override;
};

class TSaveDialog : public TFileDialog
{
protected:
    bool Show() override;
};
