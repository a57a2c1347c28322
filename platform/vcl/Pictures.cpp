#include "Pictures.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>

namespace {

QPixmap Rendered(QSvgRenderer &svg, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

} // namespace

QPixmap SvgPixmap(const QString &resource, int size)
{
    QSvgRenderer svg(resource);
    return Rendered(svg, size);
}

// The picture is read once for all its sizes.
QIcon SvgIcon(const QString &resource, std::initializer_list<int> sizes)
{
    QSvgRenderer svg(resource);
    QIcon icon;
    for (int size : sizes)
        icon.addPixmap(Rendered(svg, size));
    return icon;
}

QToolButton *AddToolButton(QToolBar *bar, const QString &picture, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setIcon(SvgIcon(picture, {16, 24, 32}));
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}
