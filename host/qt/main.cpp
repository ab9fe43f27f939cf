/*
 * Starts Qt, names the application, runs the program, and exits with the status EndProgram
 * received.
 */
#include <QApplication>

#include "host/program.h"
#include "host/qt/form_state.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvane"));
    QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    ProgramStart();
    return host::qt::exitStatus();
}
