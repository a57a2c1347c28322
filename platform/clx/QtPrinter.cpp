#include "QtPrinter.h"

// The exception classes are the program's, seen the same on both sides of the library.
#pragma GCC visibility push(default)
#include "Exceptions.h"
#pragma GCC visibility pop

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>

#include <dlfcn.h>

namespace Clx {

TPrinter::TPrinter(const QPrinter *chosen)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    if (!chosen)
        return;
    printer_->setOutputFormat(chosen->outputFormat());
    printer_->setPrinterName(chosen->printerName());
    printer_->setOutputFileName(chosen->outputFileName());
    printer_->setPageLayout(chosen->pageLayout());
    printer_->setDuplex(chosen->duplex());
    printer_->setColorMode(chosen->colorMode());
    printer_->setCopyCount(1);
}

TPrinter::~TPrinter() = default;

TPrinterText::TPrinterText(TPrinter &printer)
    : printer_(printer)
{}

TPrinterText::~TPrinterText()
{
    // A channel left open by a failure ends its document; the failure has been raised already.
    if (painter_ && painter_->isActive())
        painter_->end();
}

void TPrinterText::Rewrite()
{
    QPrinter &device = printer_.Device();
    device.setDocName(printer_.Title);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&device))
        throw EInOutError("I/O error: the printer cannot begin the document");
    // The text printing of the platform: a fixed-pitch face at 10 points.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter_->setFont(font);
    y_ = 0;
}

void TPrinterText::WriteLine(const QString &line)
{
    if (!painter_ || !painter_->isActive())
        throw EInOutError("I/O error: the printer's channel is not open");
    const QFontMetricsF metrics(painter_->font());
    const QRectF page = painter_->viewport();
    if (y_ > 0 && y_ + metrics.lineSpacing() > page.height()) {
        if (!printer_.Device().newPage())
            throw EInOutError("I/O error: the printer cannot start a new page");
        y_ = 0;
    }
    // What is wider than the page is cut off; only that much of a long line is laid out.
    const qsizetype fits = qsizetype(page.width() / std::max<qreal>(1, metrics.horizontalAdvance(u'i'))) + 1;
    painter_->drawText(QPointF(0, y_ + metrics.ascent()), line.left(fits));
    y_ += metrics.lineSpacing();
}

namespace {

// CUPS's answer to the last request of this thread, when Qt's print system has loaded CUPS: an IPP status above
// successful-ok-events-complete (7) is a refusal. Looked up, not linked, as the program loads CUPS only to print.
QString CupsRefusal()
{
    void *cups = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!cups)
        return QString();
    using Status = int (*)();
    using Text = const char *(*)();
    const auto status = reinterpret_cast<Status>(dlsym(cups, "cupsLastError"));
    const auto text = reinterpret_cast<Text>(dlsym(cups, "cupsLastErrorString"));
    QString refusal;
    if (status && text && status() > 0x0007)
        refusal = QString::fromUtf8(text());
    dlclose(cups);
    return refusal;
}

// Why the printer did not take the ended document, "" when it did. Qt hands a native document to CUPS as it
// ends and keeps no answer (its printer state stays Idle when CUPS refuses the job); CUPS keeps its last answer
// for this thread.
QString Refusal(const QPrinter &printer)
{
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return QStringLiteral("the job was aborted");
    return printer.outputFormat() == QPrinter::NativeFormat ? CupsRefusal() : QString();
}

} // namespace

void TPrinterText::CloseFile()
{
    if (!painter_ || !painter_->end())
        throw EInOutError("I/O error: the printer cannot end the document");
    painter_.reset();
    const QString refusal = Refusal(printer_.Device());
    if (!refusal.isEmpty())
        throw EInOutError("I/O error: the printer did not take the document: " + refusal.toStdString());
}

} // namespace Clx
