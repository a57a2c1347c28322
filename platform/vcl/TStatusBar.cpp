#include "TStatusBar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

void TStatusPanel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    if (!bar_)
        return;
    bar_->Fit(*this);
    bar_->update();
}

void TStatusBar::Fit(TStatusPanel &panel)
{
    if (!fitTexts_)
        return;
    // The text box is 7 pixels narrower than its panel (TextRect); 2 more spare a text that only just fits.
    panel.width_ = std::max(panel.width_, fontMetrics().horizontalAdvance(panel.text_) + 9);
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

QRect TStatusBar::PanelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += panels_[std::size_t(i)].width_;
    return QRect(left, 2, panels_[std::size_t(index)].width_ - 2, height() - 3);
}

QRect TStatusBar::TextRect(int index) const
{
    return PanelRect(index).adjusted(3, 0, -2, 0);
}

void TStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < PanelCount(); ++i) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(PanelRect(i).adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        // A cut-off text ends in an ellipsis, so that a long number is not read as a shorter one.
        const QRect box = TextRect(i);
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(panels_[std::size_t(i)].text_, Qt::ElideRight, box.width()));
    }
    if (OnDrawn)
        OnDrawn(painter);
}

// A text that its panel cuts off can be read whole in the panel's tooltip; the bar's own tooltip
// shows elsewhere. A new font (the desktop's, a larger one) fits the panels to their texts again.
bool TStatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        for (TStatusPanel &panel : panels_)
            Fit(panel);
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < PanelCount(); ++i) {
            const QString &text = panels_[std::size_t(i)].text_;
            if (PanelRect(i).contains(help->pos()) && fontMetrics().horizontalAdvance(text) > TextRect(i).width()) {
                // As it is: a file name in it is no markup.
                const QString shown =
                    Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
                QToolTip::showText(help->globalPos(), shown, this, PanelRect(i));
                return true;
            }
        }
    }
    return QStatusBar::event(event);
}
