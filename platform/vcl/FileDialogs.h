#pragma once

#include <QString>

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

    virtual ~TFileDialog() = default;
    bool Execute();

    static void setNextFileName(const QString &path);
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
