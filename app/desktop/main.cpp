// brenvox: the desktop program.
#include "CBrenvoxApp.h"

#include <QApplication>
#include <QIcon>

// Starts Qt before anything that needs it, passes the arguments without the program name to
// InitInstance, and enters the event loop only when that succeeds.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenvox"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brenvox/icons/brenvox.png")));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    brenvox::CBrenvoxApp brenvox;
    if (!brenvox.InitInstance(arguments))
        return 1;
    return QApplication::exec();
}
