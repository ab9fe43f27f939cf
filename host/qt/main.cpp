#include <QApplication>

#include "host/program.h"
#include "host/qt/form_state.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ProgramStart();
    return host::qt::exitStatus();
}
