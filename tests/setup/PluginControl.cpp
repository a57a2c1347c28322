// A plain Qt program that leaves Qt's plugin folders as they are: beside it, the marker plugin is
// loaded, which shows that the plugin and its place would be found by a program that did not guard.
#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    return 0;
}
