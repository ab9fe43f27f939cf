/*
 * Holds the simulated world in one function-local static and implements the test API over it.
 * Window and control state is built from the form data the first time it is asked for. Entries are
 * appended to the shared record, and handlers are looked up by name in the program's handler list.
 * Each Action is built as a lambda that checks the world state when it is delivered, not when it
 * is created. Scheduling only queues actions in the world, and the host calls and the dispatch
 * loop take them from there. reset replaces the whole World, so every queue, counter and window
 * starts empty again.
 */
#include "host/scripted/world.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <variant>

#include "host/program.h"
#include "resources/forms.h"

namespace scripted {

namespace detail {

// One instance for the whole process. reset assigns a fresh World to it, so references returned
// earlier still name the live world.
World& world() {
    static World instance;
    return instance;
}

// try_emplace creates default state only on first use, and only then is it filled from the form
// data, so later changes are never overwritten. Controls are stored in form order, so a control's
// index selects its state. A 4×3 canvas starts with 12 blank pixels. A new window starts with
// loaded and shown both false.
WindowState& windowState(host::Window window) {
    auto [it, inserted] = world().windows.try_emplace(window);
    WindowState& state = it->second;
    if (inserted) {
        state.clientWidth = window->width;
        state.clientHeight = window->height;
        for (const host::ControlData& data : window->controls) {
            ControlState& control = state.controls.emplace_back();
            control.text = host::Text(data.text);
            control.disabled = data.disabled;
            control.left = data.left;
            control.top = data.top;
            control.width = data.width;
            control.height = data.height;
            if (data.controlClass == host::ControlClass::Canvas)
                control.pixels.assign(static_cast<std::size_t>(data.width) * static_cast<std::size_t>(data.height),
                                      blank);
        }
    }
    return state;
}

ControlState& controlState(host::Control control) {
    // at throws for an index beyond the window's controls. Merely asking creates the window's
    // state if it does not exist yet.
    return windowState(control.window).controls.at(static_cast<std::size_t>(control.index));
}

bool live(host::Control control) { return !world().mainClosed && windowState(control.window).loaded; }

std::string name(host::Window window) { return std::string(window->name); }

// A control of the main window renders as its name alone (`画板1`); a control of any other window
// renders as `window.name`.
std::string name(host::Control control) {
    std::string controlName(control.data().name);
    if (control.window == &form::mainWindow) return controlName;
    return name(control.window) + "." + controlName;
}

// The colour's bits print as eight hex digits, so blank renders as 0x00F0E0D0 and -1 renders as
// 0xFFFFFFFF.
std::string hex(host::Colour colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(colour));
    return buffer;
}

void recordCall(std::string call, std::string result) {
    world().record.push_back({Entry::Kind::HostCall, std::move(call), std::move(result)});
}

void recordEvent(std::string event, std::string ignoredBecause) {
    world().record.push_back({Entry::Kind::Event, std::move(event), std::move(ignoredBecause)});
}

namespace {

// Searches the program's handler list in order. A name that is not there is recorded as a
// violation, and the null result makes the caller do nothing.
const host::HandlerBinding* binding(std::string_view handler) {
    for (const host::HandlerBinding& candidate : host::programHandlers())
        if (candidate.name == handler) return &candidate;
    world().violations.push_back("the program offers no handler named " + std::string(handler));
    return nullptr;
}

// get_if checks that the bound handler has the expected signature. On a mismatch a violation is
// recorded and nothing runs.
template <typename Handler, typename... Args>
void invoke(std::string_view handler, Args&&... args) {
    const host::HandlerBinding* bound = binding(handler);
    if (bound == nullptr) return;
    if (const Handler* function = std::get_if<Handler>(&bound->handler)) {
        (*function)(std::forward<Args>(args)...);
        return;
    }
    world().violations.push_back("handler " + std::string(handler) + " has another signature");
}

}  // namespace

void invokePlain(std::string_view handler) { invoke<host::PlainHandler>(handler); }

void invokeFilesDropped(std::string_view handler, const host::Text& fileNames) {
    invoke<host::FilesDroppedHandler>(handler, fileNames);
}

void invokeWheel(std::string_view handler, std::int32_t distance, std::int32_t keyState) {
    invoke<host::WheelHandler>(handler, distance, keyState);
}

void deliverScheduled(std::multimap<int, Action>& actions, int key) {
    // Taken out first: a delivered action may run a nested dispatch that looks here again.
    std::vector<Action> due;
    // A multimap returns equal keys in insertion order, so actions scheduled under the same key
    // run in the order they were scheduled. Actions added under this key while these run stay in
    // the map.
    auto [first, last] = actions.equal_range(key);
    for (auto it = first; it != last; ++it) due.push_back(std::move(it->second));
    actions.erase(first, last);
    for (const Action& action : due) action.deliver();
}

}  // namespace detail

using namespace detail;

// ---- Texts -----------------------------------------------------------------

namespace {

// An iconv descriptor, opened once: entries decode a text for nearly every call.
class Descriptor {
public:
    Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Descriptor() {
        if (valid()) iconv_close(cd_);
    }
    // Not copyable, so each descriptor is closed exactly once. The map constructs it in place.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts a whole text; false when a byte sequence does not convert.
bool convert(const char* to, const char* from, std::string_view in, std::string& out) {
    // One descriptor per (to, from) pair, opened on first use and kept for the whole process. A
    // failed open is cached too, so every later call for that pair returns false.
    static std::map<std::pair<std::string, std::string>, Descriptor> descriptors;
    const auto it = descriptors.try_emplace({to, from}, to, from).first;
    if (!it->second.valid()) return false;
    iconv_t cd = it->second.get();
    // Resets any shift state left by an earlier call on this shared descriptor before a new text
    // starts.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Four output bytes per input byte, plus four. A two-byte GBK character needs at most three
    // bytes in UTF-8, so a 2-byte input gets 12 bytes of room.
    std::string buffer(in.size() * 4 + 4, '\0');
    // iconv takes char** for its input but reads through it only.
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Leftover input counts as a failure. Output is appended only on success, so `out` is
    // unchanged when this returns false.
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    buffer.resize(buffer.size() - outLeft);
    out += buffer;
    return true;
}

void escapeByte(std::string& out, unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    out += buffer;
}

}  // namespace

// A test text with no GBK form stops the run with a message on stderr instead of producing a wrong
// text.
host::Text gbk(std::string_view utf8) {
    std::string out;
    if (!convert("GBK", "UTF-8", utf8, out)) {
        std::fprintf(stderr, "scripted::gbk: no GBK form for \"%.*s\"\n", static_cast<int>(utf8.size()), utf8.data());
        std::abort();
    }
    return out;
}

std::string readable(const host::Text& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            switch (byte) {
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                default:
                    // Other control characters and DEL become \xNN, so byte 1 shows as \x01.
                    if (byte < 0x20 || byte == 0x7F)
                        escapeByte(out, byte);
                    else
                        out += static_cast<char>(byte);
            }
            continue;
        }
        // GBK: a lead byte 81..FE and one trail byte.
        if (i + 1 < text.size() && byte >= 0x81 && byte <= 0xFE &&
            convert("UTF-8", "GBK", std::string_view(text).substr(i, 2), out)) {
            ++i;
            continue;
        }
        escapeByte(out, byte);
    }
    return out;
}

std::string quoted(const host::Text& text) {
    std::string out = "\"";
    out += readable(text);
    out += '"';
    return out;
}

// ---- The record --------------------------------------------------------------

const std::vector<Entry>& entries() { return world().record; }

std::vector<std::string> calls() { return calls({}); }

// Events are always skipped. An empty prefix list keeps every host call.
std::vector<std::string> calls(std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> out;
    for (const Entry& entry : world().record) {
        if (entry.isEvent()) continue;
        const bool wanted = prefixes.size() == 0 || std::any_of(prefixes.begin(), prefixes.end(), [&](auto prefix) {
                                return entry.call.starts_with(prefix);
                            });
        if (wanted) out.push_back(entry.call);
    }
    return out;
}

std::string transcript() {
    std::string out;
    for (const Entry& entry : world().record) {
        out += entry.isEvent() ? "» " : "  ";
        out += entry.call;
        // An event's result is the reason it was ignored; a call's result is what it returned.
        if (!entry.result.empty()) out += (entry.isEvent() ? " ignored: " : " → ") + entry.result;
        out += '\n';
    }
    return out;
}

void clearRecord() { world().record.clear(); }

// ---- Script --------------------------------------------------------------------

namespace {

// Once the main window has closed, no window counts as shown, whatever its own flag says.
bool isShown(host::Window window) { return !world().mainClosed && windowState(window).shown; }

}  // namespace

// The checks run in order: window shown, then disabled (for buttons only), then a click handler.
// The first check that fails is recorded as the reason and no handler runs. The event is recorded
// before the handler runs, so the handler's host calls follow it in the record.
Action click(host::Control control) {
    std::string event = "click(" + name(control) + ")";
    return {event, [control, event] {
                const host::ControlData& data = control.data();
                if (!isShown(control.window)) return recordEvent(event, "window not shown");
                if (data.controlClass == host::ControlClass::Button && controlState(control).disabled)
                    return recordEvent(event, "disabled");
                if (data.event != host::Event::Clicked) return recordEvent(event, "no click handler");
                recordEvent(event);
                invokePlain(data.handler);
            }};
}

Action edit(host::Control control, host::Text text) {
    std::string event = "edit(" + name(control) + ", " + quoted(text) + ")";
    // Replaces the control's text directly; no handler runs.
    return {event, [control, event, text] {
                if (!isShown(control.window)) return recordEvent(event, "window not shown");
                recordEvent(event);
                controlState(control).text = text;
            }};
}

Action drop(host::Text fileNames) { return dropOn(mainWindow::pictureCanvas, std::move(fileNames)); }

// The drop target is looked up by the control's window handle, and the handler comes from the
// registered target, which can be a different control from the one dropped on.
Action dropOn(host::Control control, host::Text fileNames) {
    std::string event = "drop(" + name(control) + ", " + quoted(fileNames) + ")";
    return {event, [control, event, fileNames] {
                if (!isShown(control.window)) return recordEvent(event, "window not shown");
                const auto registered = world().dropTargets.find(windowHandleOf(control));
                if (registered == world().dropTargets.end()) return recordEvent(event, "not a drop target");
                const host::Control dropTarget = registered->second;
                if (dropTarget.data().event != host::Event::FilesDropped) return recordEvent(event, "no drop handler");
                recordEvent(event);
                invokeFilesDropped(dropTarget.data().handler, fileNames);
            }};
}

Action close(host::Window window) {
    std::string event = "close(" + name(window) + ")";
    return {event, [window, event] {
                if (!isShown(window)) return recordEvent(event, "window not shown");
                recordEvent(event);
                // Closing the main window sets mainClosed and hides every window. Closing any
                // other window hides only that one. The loaded flags are not changed either way.
                if (window == &form::mainWindow) {
                    // Gone for good; everything else hides with it.
                    world().mainClosed = true;
                    for (auto& [_, state] : world().windows) state.shown = false;
                } else {
                    windowState(window).shown = false;
                }
            }};
}

Action wheel(host::Control control, std::int32_t distance, std::int32_t keyState) {
    std::string event =
        "wheel(" + name(control) + ", " + std::to_string(distance) + ", " + std::to_string(keyState) + ")";
    return {event, [control, event, distance, keyState] {
                const host::ControlData& data = control.data();
                if (!isShown(control.window)) return recordEvent(event, "window not shown");
                if (data.event != host::Event::WheelScrolled) return recordEvent(event, "no wheel handler");
                recordEvent(event);
                invokeWheel(data.handler, distance, keyState);
            }};
}

// The new client size is stored even when the window has no resize handler, but not when the
// window is not shown.
Action resize(host::Window window, std::int32_t clientWidth, std::int32_t clientHeight) {
    std::string event =
        "resize(" + name(window) + ", " + std::to_string(clientWidth) + ", " + std::to_string(clientHeight) + ")";
    return {event, [window, event, clientWidth, clientHeight] {
                if (!isShown(window)) return recordEvent(event, "window not shown");
                WindowState& state = windowState(window);
                state.clientWidth = clientWidth;
                state.clientHeight = clientHeight;
                if (window->event != host::Event::Resized) return recordEvent(event, "no resize handler");
                recordEvent(event);
                invokePlain(window->handler);
            }};
}

// No checks: the event is always recorded and the code always runs.
Action call(std::string description, std::function<void()> code) {
    std::string event = "call(" + description + ")";
    return {event, [event, code = std::move(code)] {
                recordEvent(event);
                code();
            }};
}

// Under the same n, actions keep the order in which they were scheduled.
void atDispatch(int n, Action action) { world().dispatchActions.emplace(n, std::move(action)); }
void afterStart(Action action) { world().loopActions.push_back(std::move(action)); }
void duringMessageBox(int k, Action action) { world().messageBoxActions.emplace(k, std::move(action)); }
void answerDialog(DialogAnswer answer) { world().dialogAnswers.push_back(std::move(answer)); }

// Counts all three action queues. Unused dialog answers are counted separately.
int undeliveredActions() {
    return static_cast<int>(world().dispatchActions.size() + world().loopActions.size() +
                            world().messageBoxActions.size());
}

int unusedDialogAnswers() { return static_cast<int>(world().dialogAnswers.size()); }

// ---- The simulated world -----------------------------------------------------------

void reset() { world() = World{}; }

void registerPicture(host::Text fileName, std::int32_t width, std::int32_t height,
                     std::vector<host::Colour> pixels) {
    // A width or height of 0 or less requires an empty pixel list; a 3×2 picture needs exactly 6
    // pixels. Any mismatch aborts the run.
    const std::size_t count =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    if (pixels.size() != count) {
        std::fprintf(stderr, "scripted::registerPicture: %zu pixels for %d x %d\n", pixels.size(), width, height);
        std::abort();
    }
    // Registering the same name again replaces the earlier picture.
    world().pictureFiles[std::move(fileName)] = {width, height, std::move(pixels)};
}

void failWritesTo(host::Text fileName) { world().failingFiles.push_back(std::move(fileName)); }

std::optional<host::Bytes> file(const host::Text& fileName) {
    const auto it = world().files.find(fileName);
    if (it == world().files.end()) return std::nullopt;
    return it->second;
}

void putFile(host::Text fileName, host::Bytes bytes) { world().files[std::move(fileName)] = std::move(bytes); }

host::Text textOf(host::Control control) { return controlState(control).text; }
bool disabledOf(host::Control control) { return controlState(control).disabled; }
std::int32_t fontSizeOf(host::Control control) { return controlState(control).fontSize; }
std::int32_t widthOf(host::Control control) { return controlState(control).width; }
std::int32_t heightOf(host::Control control) { return controlState(control).height; }

Place placeOf(host::Control control) {
    const ControlState& state = controlState(control);
    return {state.left, state.top, state.width, state.height};
}

host::Colour pixelOf(host::Control canvas, std::int32_t x, std::int32_t y) {
    const ControlState& state = controlState(canvas);
    // Reading outside the canvas aborts the run. Otherwise the index is y × width + x, so (2, 1)
    // on a canvas 4 wide is pixel 6.
    if (x < 0 || y < 0 || x >= state.width || y >= state.height) {
        std::fprintf(stderr, "scripted::pixelOf: %d, %d is outside the canvas\n", x, y);
        std::abort();
    }
    return state.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(state.width) +
                        static_cast<std::size_t>(x)];
}

std::int32_t windowHandleOf(host::Control control) {
    // The main window's controls are numbered from 1001 and every other window's from 2001, by
    // index + 1. Index 4 of a non-main window gives 2005.
    const std::int32_t window = control.window == &form::mainWindow ? 1 : 2;
    return window * 1000 + control.index + 1;
}

// Asking whether a window is loaded creates its state, unloaded, if it did not exist.
bool loaded(host::Window window) { return windowState(window).loaded; }
bool shown(host::Window window) { return isShown(window); }
bool mainWindowClosed() { return world().mainClosed; }

void setText(host::Control control, host::Text text) { controlState(control).text = std::move(text); }

void setSize(host::Control control, std::int32_t width, std::int32_t height) {
    ControlState& state = controlState(control);
    // Negative sizes become 0. On a canvas, the overlapping top-left region keeps its pixels and
    // any new area is blank, so growing 4×3 to 5×3 keeps four columns and adds one blank column.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (control.data().controlClass == host::ControlClass::Canvas) {
        std::vector<host::Colour> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), blank);
        for (std::int32_t y = 0; y < std::min(height, state.height); ++y)
            for (std::int32_t x = 0; x < std::min(width, state.width); ++x)
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    state.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(state.width) +
                                 static_cast<std::size_t>(x)];
        state.pixels = std::move(pixels);
    }
    state.width = width;
    state.height = height;
}

// Only the stored client size changes; no resize handler runs, and the window need not be shown.
void setClientSize(host::Window window, std::int32_t width, std::int32_t height) {
    WindowState& state = windowState(window);
    state.clientWidth = width;
    state.clientHeight = height;
}

// These read the world's counters and flags without recording anything.
int dispatchCount() { return world().dispatches; }
bool programEnded() { return world().ended; }
std::int32_t exitStatus() { return world().exitStatus; }
const std::vector<std::string>& violations() { return world().violations; }

}  // namespace scripted
