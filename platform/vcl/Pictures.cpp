/*
 * Draws the program's SVG resources into pixmaps and icons. SvgPixmap renders a square picture at
 * once. SvgIcon builds each size from an engine that loads its renderer on the first request for a
 * pixmap and keeps every pixmap it drew, keyed by size and mode. AddToolButton puts such an icon
 * at 16, 24 and 32 pixels on a new button at the end of a tool bar.
 */
#include "Pictures.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

QPixmap Rendered(QSvgRenderer &svg, const QSize &size)
{
    QPixmap pixmap(size);
    // Transparent first, so whatever the SVG does not paint stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

// An icon drawn from its SVG at each size the first time that size is asked for, not at every size when it is
// made: a window that never shows draws none of its icons.
class SvgIconEngine : public QIconEngine
{
public:
    SvgIconEngine(const QString &resource, const QList<QSize> &sizes)
        : resource_(resource)
        , sizes_(sizes)
    {}

    // A clone starts with no renderer and no drawn pixmaps; it draws its own when asked.
    QIconEngine *clone() const override { return new SvgIconEngine(resource_, sizes_); }
    QString key() const override { return QStringLiteral("QuorvelixSvgIcon"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return sizes_; }
    // Any asked size is drawn exactly, not only the listed ones.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // Width in the high 32 bits, height shifted by 2, and the mode (QIcon has four, 0 to 3) in
        // the low 2 bits. The state is not in the key, so both states share a pixmap.
        const quint64 key = (quint64(size.width()) << 32) | (quint64(size.height()) << 2) | quint64(mode);
        const auto cached = drawn_.constFind(key);
        if (cached != drawn_.cend())
            return *cached;
        if (!svg_)
            svg_ = std::make_unique<QSvgRenderer>(resource_);
        QPixmap pixmap = Rendered(*svg_, size);
        // Greyed as Qt greys the pixmaps of an icon made of pixmaps.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        drawn_.insert(key, pixmap);
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Drawn in device pixels: a 16 by 16 rectangle on a screen of ratio 2 gets a 32 by 32
        // pixmap.
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

private:
    QString resource_;
    QList<QSize> sizes_;
    std::unique_ptr<QSvgRenderer> svg_;
    QHash<quint64, QPixmap> drawn_;
};

} // namespace

QPixmap SvgPixmap(const QString &resource, int size)
{
    QSvgRenderer svg(resource);
    return Rendered(svg, QSize(size, size));
}

QIcon SvgIcon(const QString &resource, std::initializer_list<int> sizes)
{
    QList<QSize> available;
    for (int size : sizes)
        available << QSize(size, size);
    // The QIcon takes the engine and deletes it with the icon.
    return QIcon(new SvgIconEngine(resource, available));
}

QToolButton *AddToolButton(QToolBar *bar, const QString &picture, const QString &hint)
{
    // The bar is the parent, so the button goes with it.
    auto *button = new QToolButton(bar);
    button->setIcon(SvgIcon(picture, {16, 24, 32}));
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}
