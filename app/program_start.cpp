#include "app/program.h"
#include "host/program.h"

#include "host/floating_point.h"
#include "host/windows.h"
#include "resources/forms.h"

// The globals need nothing beyond the zero of their storage.
void InitialiseGlobals() {}

// Registered with the host under code 3; there is nothing for it to do.
void HostCallback() {}

void ProgramStart() {
    host::ResetFloatingPointUnit();
    InitialiseGlobals();
    host::RegisterRoutine(3, HostCallback);
    host::LoadStartWindow(&form::mainWindow);
    host::RunMessageLoop(0);
    host::EndProgram(0);
}
