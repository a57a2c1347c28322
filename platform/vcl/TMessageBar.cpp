#include "TMessageBar.h"

#include <QPainter>

namespace {

constexpr int Margin = 4;
constexpr int Flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

TMessageBar::TMessageBar(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

QRect TMessageBar::MessageRect(int height) const
{
    return QRect(0, 0, width(), height).adjusted(2 * Margin, Margin, -2 * Margin, -Margin);
}

int TMessageBar::MessageHeight() const
{
    const int lines = fontMetrics().boundingRect(MessageRect(0), Flags, currentMessage()).height();
    return std::max(fontMetrics().height(), lines) + 2 * Margin + 4;
}

// The message in place of Qt's own, which it paints on one line and cuts off at the bar's end.
void TMessageBar::paintEvent(QPaintEvent *event)
{
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(MessageRect(height()), Flags, currentMessage());
}
