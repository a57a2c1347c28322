#include "TStatusBar.h"

#include <QPainter>
#include <QStyle>

void TStatusPanel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    if (bar_)
        bar_->update();
}

TStatusBar::TStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void TStatusBar::setPanelWidths(const std::vector<int> &widths)
{
    panels_.assign(widths.size(), TStatusPanel());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        panels_[i].bar_ = this;
        panels_[i].width_ = widths[i];
    }
    update();
}

QSize TStatusBar::sizeHint() const
{
    return {100, 21};
}

QSize TStatusBar::minimumSizeHint() const
{
    return {0, 21};
}

void TStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    int left = 0;
    for (const TStatusPanel &panel : panels_) {
        const QRect box(left, 2, panel.width_ - 2, height() - 3);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, panel.text_);
        left += panel.width_;
    }
    if (OnDrawn)
        OnDrawn(painter);
}
