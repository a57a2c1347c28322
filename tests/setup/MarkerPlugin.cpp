// A platform-theme plugin that another user could put beside a program: loading it writes a marker
// line (the process and its user), which the test looks for.
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

struct Marker
{
    Marker()
    {
        if (const char *file = std::getenv("QUORVELIX_PLUGIN_MARKER"))
            if (FILE *out = std::fopen(file, "a")) {
                std::fprintf(out, "loaded into pid %d uid %d\n", int(::getpid()), int(::geteuid()));
                std::fclose(out);
            }
    }
} marker;

} // namespace

class MarkerPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "MarkerPlugin.json")
};

#include "MarkerPlugin.moc"
