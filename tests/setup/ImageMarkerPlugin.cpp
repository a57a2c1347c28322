// An image-format plugin that another user could put beside a program: Qt loads every one it finds
// when it lists or probes the formats it can read.
#include "Marker.h"

#include <QImageIOPlugin>

namespace {
const Marker marker("image format");
} // namespace

class ImageMarkerPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "MarkerPlugin.json")

public:
    Capabilities capabilities(QIODevice *, const QByteArray &) const override { return {}; }
    QImageIOHandler *create(QIODevice *, const QByteArray &) const override { return nullptr; }
};

#include "ImageMarkerPlugin.moc"
