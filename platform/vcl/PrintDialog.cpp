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

std::deque<Answer> answers;

} // namespace

TPrintDialog::TPrintDialog()
    : printer_(std::make_unique<QPrinter>())
{}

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
        answers.pop_front();
        // No PDF file: the desktop's default printer.
        printer_ = std::make_unique<QPrinter>();
        if (!answer.pdfFile.isEmpty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(answer.pdfFile);
        }
        Copies = answer.copies;
        return answer.print;
    }
    if (qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL")) {
        std::fprintf(stderr, "A print dialog came up that no test answered\n");
        std::abort();
    }
    printer_->setCopyCount(Copies);
    QPrintDialog dialog(printer_.get(), DialogOwner());
    KeepAboveOwner(&dialog);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Copies = std::max(1, printer_->copyCount());
    return true;
}
