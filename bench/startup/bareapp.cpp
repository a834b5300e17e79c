// The yardstick for start-up time and memory: an empty Qt main window with a
// menu bar and a status bar, titled so the benchmark can find it.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.statusBar();
    window.resize(528, 333);
    window.showMaximized();
    return app.exec();
}
