#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The open and save dialogs. Their test seam: a test says which file the user will choose, or that
// the user cancels, then acts as the user would; the dialog is then not shown, and what it was set
// up with is kept for the test to read (lastShown). A chosen name goes through the same checks as a
// name typed in the shown dialog (the default extension, the question before replacing a file).
// With QUORVELIX_NO_MODAL set (as in the tests), a dialog that no test answered ends the process
// instead of waiting.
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

    // The dialog as it is shown, set up from the fields; the caller owns it.
    virtual QFileDialog *CreateQtDialog(QWidget *parent) const;

    static void setNextFileName(const QString &path);
    static void setNextFiles(const QStringList &paths);
    static void setNextCancel();
    static const TFileDialog &lastShown();
    static void reset();

protected:
    // The files that the user chose; false when the dialog was cancelled.
    bool Choose(QStringList &chosen);
    // Whether the chosen files are taken; a false answer shows the dialog again.
    virtual bool Accept(QStringList &chosen);
    QString NameFilters() const;
};

class TOpenDialog : public TFileDialog
{
public:
    QFileDialog *CreateQtDialog(QWidget *parent) const override;
};

class TSaveDialog : public TFileDialog
{
public:
    // Asks before a chosen name replaces an existing file.
    bool OverwritePrompt = true;
    QFileDialog *CreateQtDialog(QWidget *parent) const override;

protected:
    bool Accept(QStringList &chosen) override;
};
