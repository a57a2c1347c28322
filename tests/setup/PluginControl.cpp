// A plain Qt program that leaves Qt's plugin folders as they are: beside it, the marker plugins are
// loaded (the theme at the start, the image format when the formats are listed), which shows that
// the plugins and their places would be found by a program that did not guard.
#include <QGuiApplication>
#include <QImageReader>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QImageReader::supportedImageFormats();
    return 0;
}
