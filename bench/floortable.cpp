// The floor of the desktop program's start-up: a Qt program linked with the
// same Qt libraries as velmora (Widgets and WebEngine) that shows a main
// window holding a table of 30 rows, and does nothing else. bench_process
// starts it like velmora and times its first paint the same way.

#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor table"));
    auto* table = new QTableWidget(30, 8, &window);
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 8; ++column)
            table->setItem(row, column, new QTableWidgetItem(QStringLiteral("Cell %1.%2").arg(row).arg(column)));
    }
    window.setCentralWidget(table);
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
