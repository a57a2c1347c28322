// The yardstick of the start-up benchmark: a bare Qt window with a plain-text editor, nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.setCentralWidget(new QPlainTextEdit);
    window.resize(711, 492);
    window.show();
    return app.exec();
}
