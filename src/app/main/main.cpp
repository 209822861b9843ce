#include <QApplication>
#include <QMainWindow>

#include "UBuildInfo.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("ZENTA CONFIGURATION TOOL v" ZENTA_VERSION));
    w.resize(1000, 700);
    w.show();
    return app.exec();
}
