#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <initializer_list>

// The program's pictures are SVG resources, drawn at the sizes the controls ask for.
QPixmap SvgPixmap(const QString &resource, int size);
QIcon SvgIcon(const QString &resource, std::initializer_list<int> sizes = {16, 22, 24, 32, 48, 64});
