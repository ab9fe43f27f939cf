// Every real backend binds each event of the form data to the program's handler
// of the name the form gives, and checks that the handler takes what the event
// passes. None of that depends on the toolkit, so it is written once, here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/form.h"
#include "host/program.h"

namespace host::common {

// A program handler bound to one form event; std::monostate where none is.
using Handler = std::variant<std::monostate, PlainHandler, FilesDroppedHandler, WheelHandler>;

// The program's handler named `name`, checked against the arguments `event`
// passes. std::monostate, with the reason in `problem`, when the program offers
// no handler of that name or one that takes other arguments.
Handler findHandler(Event event, std::string_view name, std::string* problem = nullptr);

// The handler that `form` binds to `event` of `owner` (a control's form name,
// or "window"); std::monostate where no event is bound. A binding that cannot
// be honoured is a defect of the program, not of its input: this stops the
// program at once, saying which binding it is.
Handler bindingOf(const FormData& form, std::string_view owner, Event event, std::string_view name);

// Runs the handler if one of that kind is bound.
template <typename Function, typename... Arguments>
void call(const Handler& handler, Arguments&&... arguments) {
    if (const Function* function = std::get_if<Function>(&handler)) (*function)(std::forward<Arguments>(arguments)...);
}

}  // namespace host::common
