// Common dialogs (open and save kinds): their settings live in the form data,
// so the program only shows one and reads the chosen name.
#pragma once

#include "host/form.h"
#include "host/types.h"

namespace host {

// Blocks until the user closes the dialog; true only when a file was confirmed.
bool ShowDialog(Control dialog);

// The confirmed file's full name.
Text readFileName(Control dialog);

}  // namespace host
