#pragma once

#include "QtIntf.h"

#include <QString>

#include <memory>

class QPainter;
class QPrinter;

namespace Clx {

// A printer object for one print job, set up as the printer that a print dialog chose (its
// device, page and colours; one copy, since the caller writes its copies itself).
class QTINTF_EXPORT TPrinter
{
public:
    explicit TPrinter(const QPrinter *chosen = nullptr);
    ~TPrinter();
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    QString Title;
    QPrinter &Device() { return *printer_; }

private:
    std::unique_ptr<QPrinter> printer_;
};

// The text channel onto a printer: every line written becomes a printed line, a full page goes on
// on a new one, and the document goes to the printer when the channel closes. Every step that fails
// raises EInOutError.
class QTINTF_EXPORT TPrinterText
{
public:
    explicit TPrinterText(TPrinter &printer);
    ~TPrinterText();
    TPrinterText(const TPrinterText &) = delete;
    TPrinterText &operator=(const TPrinterText &) = delete;

    void Rewrite();
    void WriteLine(const QString &line);
    void CloseFile();

private:
    TPrinter &printer_;
    std::unique_ptr<QPainter> painter_;
    qreal y_ = 0;
};

} // namespace Clx
