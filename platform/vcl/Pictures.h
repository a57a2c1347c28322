#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <initializer_list>

class QToolBar;
class QToolButton;

// The program's pictures are SVG resources, drawn at the sizes the controls ask for.
QPixmap SvgPixmap(const QString &resource, int size);
QIcon SvgIcon(const QString &resource, std::initializer_list<int> sizes = {16, 22, 24, 32, 48, 64});

// A tool button with a picture, added to the end of a tool bar.
QToolButton *AddToolButton(QToolBar *bar, const QString &picture, const QString &hint = QString());
