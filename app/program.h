// Program start: the routines that ProgramStart calls besides the host's.
#pragma once

void InitialiseGlobals();
void HostCallback();
