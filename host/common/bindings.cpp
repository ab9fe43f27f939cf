/*
 * Looks up the program's handler of a given name in programHandlers() and checks that its variant
 * holds the function type the event passes. findHandler reports a failed lookup as std::monostate,
 * with a reason. bindingOf turns any such failure into a message on stderr naming the form and the
 * owner, then aborts the process.
 */
#include "host/common/bindings.h"

#include <cstdio>
#include <cstdlib>

namespace host::common {

// The first binding with a matching name decides the result, so a later binding of the same name
// is never reached.
Handler findHandler(Event event, std::string_view name, std::string* problem) {
    const std::string quoted = '"' + std::string(name) + '"';
    const auto say = [problem](std::string text) {
        if (problem) *problem = std::move(text);
    };
    for (const HandlerBinding& binding : programHandlers()) {
        if (binding.name != name) continue;
        switch (event) {
        case Event::Created:
        case Event::Resized:
        case Event::Clicked:
            if (const auto* handler = std::get_if<PlainHandler>(&binding.handler)) return *handler;
            say("handler " + quoted + " must take no arguments");
            return {};
        case Event::FilesDropped:
            if (const auto* handler = std::get_if<FilesDroppedHandler>(&binding.handler)) return *handler;
            say("handler " + quoted + " must take the dropped file names");
            return {};
        case Event::WheelScrolled:
            if (const auto* handler = std::get_if<WheelHandler>(&binding.handler)) return *handler;
            say("handler " + quoted + " must take a wheel distance and a key state");
            return {};
        // Falls out of the switch to the "no event" reason. bindingOf never gets here, because it
        // returns early for Event::None.
        case Event::None:
            break;
        }
        say("no event to bind " + quoted + " to");
        return {};
    }
    // Reached only when no binding in the list carries the name.
    say("the program has no handler " + quoted);
    return {};
}

Handler bindingOf(const FormData& form, std::string_view owner, Event event, std::string_view name) {
    if (event == Event::None) return {};
    std::string problem;
    Handler handler = findHandler(event, name, &problem);
    // Since Event::None has already returned, std::monostate here always means findHandler failed
    // and filled in `problem`.
    if (std::holds_alternative<std::monostate>(handler)) {
        std::fprintf(stderr, "morvane: form %.*s, %.*s: %s\n", static_cast<int>(form.name.size()), form.name.data(),
                     static_cast<int>(owner.size()), owner.data(), problem.c_str());
        // abort does not flush stdio buffers, so the message is pushed out before the process
        // ends.
        std::fflush(stderr);
        std::abort();
    }
    return handler;
}

}  // namespace host::common
