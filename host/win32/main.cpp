// The executable's entry point on Windows: the program takes no command line,
// so the entry point only hands over to the program's start routine and
// reports the status that the program ended with.
#include "host/program.h"
#include "host/win32/form_state.h"

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ProgramStart();
    return host::win32::exitStatus();
}
