#pragma once

#include <QString>

#include <memory>

class QPrinter;

// The print dialog: the printer, its page and the number of copies. Printing to a file is not
// offered. Its test seam, as the file dialogs': a test says what the user answers (and where a
// PDF goes instead of a printer); with QUORVELIX_NO_MODAL set, a dialog that no test answered ends
// the process.
class TPrintDialog
{
public:
    TPrintDialog();
    ~TPrintDialog();

    int Copies = 1;
    bool Execute();
    // The printer as the user chose it; only after an Execute that returned true.
    const QPrinter &Printer() const { return *printer_; }

    static void setNextAnswer(bool print, int copies = 1, const QString &pdfFile = QString());
    static void reset();

private:
    std::unique_ptr<QPrinter> printer_;
};
