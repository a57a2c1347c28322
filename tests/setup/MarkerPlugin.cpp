// A platform-theme plugin that another user could put beside a program.
#include "Marker.h"

#include <QObject>

namespace {
const Marker marker("platform theme");
} // namespace

class MarkerPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "MarkerPlugin.json")
};

#include "MarkerPlugin.moc"
