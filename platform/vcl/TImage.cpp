/*
 * Shows an SVG resource drawn at the label's own size and pixel ratio, optionally greyed, and
 * emits clicked for a left click. Changing the picture or the grey draws at once unless the first
 * resize is still due; every resize draws again.
 */
#include "TImage.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

TImage::TImage(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

// A picture whose size is still to come (the widget has not shown yet) is drawn when it comes, not once for each
// step of its setup.
void TImage::setPicture(const QString &resource)
{
    picture_ = resource;
    // Until the first resize arrives the size is not final, and resizeEvent draws then.
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        render();
}

void TImage::setGreyed(bool greyed)
{
    greyed_ = greyed;
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        render();
}

void TImage::render()
{
    // Nothing to draw without a picture or a size.
    if (picture_.isEmpty() || width() <= 0 || height() <= 0)
        return;
    QSvgRenderer svg(picture_);
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels, so the picture stays sharp on a high-density screen.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        svg.render(&painter);
    }
    if (greyed_) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Mixes the pixel's grey one to two with a light grey and scales by alpha, as the
                // image is premultiplied: opaque black becomes (0 + 384) / 3 = 128.
                const int grey = (qGray(line[x]) + 2 * 192) / 3;
                const int alpha = qAlpha(line[x]);
                line[x] = qRgba(grey * alpha / 255, grey * alpha / 255, grey * alpha / 255, alpha);
            }
        }
    }
    // With the ratio set, the label shows the image at the widget's logical size.
    image.setDevicePixelRatio(ratio);
    setPixmap(QPixmap::fromImage(image));
}

void TImage::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    render();
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a click.
    pressed_ = event->button() == Qt::LeftButton;
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A left press and release both inside the label make a click; releasing after dragging out
    // does not.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && isEnabled())
        Q_EMIT clicked();
}
