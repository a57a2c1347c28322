/*
 * Shows the print dialog through a shared queue of test answers. Execute first takes the oldest
 * answer that setNextAnswer queued, makes a printer for it (or a PDF output) and returns its
 * choice. With no answer queued, QUORVELIX_NO_MODAL ends the process, and otherwise Qt's print
 * dialog asks the user. reset empties the queue.
 */
#include "PrintDialog.h"

#include "Dialogs.h"

#include <QPrintDialog>
#include <QPrinter>

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

struct Answer
{
    bool print;
    int copies;
    QString pdfFile;
};

// One queue for all print dialogs, taken from the front.
std::deque<Answer> answers;

} // namespace

TPrintDialog::TPrintDialog() = default;

TPrintDialog::~TPrintDialog() = default;

void TPrintDialog::setNextAnswer(bool print, int copies, const QString &pdfFile)
{
    answers.push_back({print, copies, pdfFile});
}

void TPrintDialog::reset()
{
    answers.clear();
}

bool TPrintDialog::Execute()
{
    if (!answers.empty()) {
        const Answer answer = answers.front();
        // Each Execute uses up one answer.
        answers.pop_front();
        // No PDF file: the desktop's default printer.
        printer_ = std::make_unique<QPrinter>();
        if (!answer.pdfFile.isEmpty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(answer.pdfFile);
        }
        // Taken as given, even when the answer does not print.
        Copies = answer.copies;
        return answer.print;
    }
    if (qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL")) {
        std::fprintf(stderr, "A print dialog came up that no test answered\n");
        // abort stops a test at once instead of leaving it waiting on a dialog nobody closes.
        std::abort();
    }
    // Made at the first print, not at start: a printer loads the print system and asks it for its queues.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    // The dialog opens with the copies set so far.
    printer_->setCopyCount(Copies);
    QPrintDialog dialog(printer_.get(), DialogOwner());
    KeepAboveOwner(&dialog);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Never below one copy.
    Copies = std::max(1, printer_->copyCount());
    return true;
}
