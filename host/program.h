// What the program hands the host: its start routine and the handlers that its
// form data names. The host calls the start routine once and binds each form
// event to the handler of the same name, so no code of the program binds events.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "host/types.h"

namespace host {

using PlainHandler = void (*)();
using FilesDroppedHandler = void (*)(const Text& fileNames);
using WheelHandler = void (*)(std::int32_t distance, std::int32_t keyState);

struct HandlerBinding {
    std::string_view name;
    std::variant<PlainHandler, FilesDroppedHandler, WheelHandler> handler;
};

// The handlers the program offers to its forms; defined by the program.
std::span<const HandlerBinding> programHandlers();

}  // namespace host

// The program's entry point; the host calls it once, on the GUI thread.
void ProgramStart();
