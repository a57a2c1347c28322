#include "Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap SvgPixmap(const QString &resource, int size)
{
    QSvgRenderer svg(resource);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

QIcon SvgIcon(const QString &resource, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes)
        icon.addPixmap(SvgPixmap(resource, size));
    return icon;
}
