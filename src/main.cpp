#include "gui.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    QWidget root;
    mezzanine::VideoConverterGUI gui(&root);
    root.show();
    const int status = app.exec();

    // A job still running is not waited for, and the tools it started go on. Leave
    // without tearing down what its threads still use.
    if (gui.background_running()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
