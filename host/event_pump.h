// The event pump lets long work inside a handler keep the windows alive: every
// pending event, user input included, is dispatched here and nowhere else, so
// any handler (a second run too) may run inside it on the same call stack.
#pragma once

namespace host {

void ProcessEvents();

}  // namespace host
