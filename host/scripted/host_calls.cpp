// The host facilities of the scripted backend: each call is recorded, then acts
// on the simulated world. Once the main window is closed every window write is
// a no-op and nothing opens any more, as in the product backend.
#include <algorithm>
#include <string>

#include "host/canvas.h"
#include "host/dialogs.h"
#include "host/drop_target.h"
#include "host/event_pump.h"
#include "host/file_output.h"
#include "host/message_box.h"
#include "host/picture_store.h"
#include "host/scripted/world.h"
#include "host/windows.h"

using namespace scripted::detail;

namespace {

// Joins the parts with ", " between them and none at either end, so {"a", "1"} gives "a, 1" and an
// empty list gives an empty string.
std::string args(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

std::string num(std::int64_t value) { return std::to_string(value); }

// Builds the text under which a call is recorded: callText("SetPixel", {"c", "3", "4"}) gives
// "SetPixel(c, 3, 4)", and a call with no parts gives "Name()".
std::string callText(std::string_view function, std::initializer_list<std::string> parts) {
    return std::string(function) + "(" + args(parts) + ")";
}

// The ranges are half-open, so a canvas 10 wide accepts x from 0 to 9, and a canvas of width or
// height 0 accepts no point.
bool insideCanvas(const ControlState& canvas, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
}

// Pixels are stored row by row, so (x, y) sits at y * width + x. Both factors are widened before
// the multiply. Callers check insideCanvas first, since nothing here guards the index.
host::Colour& pixelAt(ControlState& canvas, std::int32_t x, std::int32_t y) {
    return canvas.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
                         static_cast<std::size_t>(x)];
}

// The colour of row `row` of a vertical gradient `height` rows high, per channel.
host::Colour gradient(host::Colour top, host::Colour bottom, std::int32_t row, std::int32_t height) {
    // One row, or none, has no span to spread over. Returning the top colour here also keeps the
    // division below from dividing by zero.
    if (height <= 1) return top;
    host::Colour out = 0;
    // Only the low three bytes are blended; anything above bit 23 in either colour is dropped from
    // the result.
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int64_t a = (top >> shift) & 0xFF;
        const std::int64_t b = (bottom >> shift) & 0xFF;
        // The sum is worked in 64 bits and truncates toward zero. For a channel going from 0 to
        // 255 over 3 rows, row 1 gives 0 + 255 * 1 / 2 = 127. Going from 255 down to 0, row 1
        // gives 255 + (-255) / 2 = 128.
        const std::int64_t channel = a + (b - a) * row / (height - 1);
        out |= static_cast<host::Colour>(channel << shift);
    }
    return out;
}

// Handles are 1-based positions in the loaded pictures, so handle 1 is the first LoadPicture.
// Handle 0, a negative handle or one past the count finds nothing.
const Picture* picture(host::PictureHandle handle) {
    auto& pictures = world().pictures;
    if (handle < 1 || static_cast<std::size_t>(handle) > pictures.size()) return nullptr;
    return &pictures[static_cast<std::size_t>(handle) - 1];
}

}  // namespace

namespace host {

// ---- Program lifetime and windows -------------------------------------------------

void RegisterRoutine(std::int32_t code, void (*)()) { recordCall(callText("RegisterRoutine", {num(code)})); }

// Only the last window loaded this way with a Created event waits to be fired; a second call
// replaces the first.
void LoadStartWindow(Window window) {
    recordCall(callText("LoadStartWindow", {name(window)}));
    WindowState& state = windowState(window);
    state.loaded = true;
    state.shown = true;
    if (window->event == Event::Created) world().pendingCreated = window;
}

// The pending Created handler runs first. It is cleared before the handler is invoked, so it fires
// once even if the loop is entered again. The scripted loop actions follow, and the status is
// returned unchanged.
std::int32_t RunMessageLoop(std::int32_t status) {
    recordCall(callText("RunMessageLoop", {num(status)}));
    World& w = world();
    if (Window created = w.pendingCreated) {
        w.pendingCreated = nullptr;
        recordEvent("created(" + name(created) + ")");
        invokePlain(created->handler);
    }
    // The closed check runs before each action, so an action that closes the main window stops all
    // those queued after it.
    while (!w.loopActions.empty() && !w.mainClosed) {
        // The action is taken off the queue before it is delivered, so an action that queues more
        // actions or re-enters the loop never sees itself at the front again.
        const scripted::Action action = std::move(w.loopActions.front());
        w.loopActions.pop_front();
        action.deliver();
    }
    return status;
}

// Only marks the world as ended with the status; the calls that follow still run and are recorded.
void EndProgram(std::int32_t status) {
    recordCall(callText("EndProgram", {num(status)}));
    world().ended = true;
    world().exitStatus = status;
}

void LoadWindow(Window window, bool modal) {
    const std::string call = callText("LoadWindow", {name(window), boolText(modal)});
    // Once the main window is closed the call is still recorded, with the outcome "not shown", and
    // the window's state stays as it was.
    if (world().mainClosed) return recordCall(call, "not shown");
    recordCall(call);
    WindowState& state = windowState(window);
    state.loaded = true;
    state.shown = true;
}

bool IsCreated(Control control) {
    const bool created = live(control);
    recordCall(callText("IsCreated", {name(control)}), boolText(created));
    return created;
}

std::int32_t GetWindowHandle(Control control) {
    const std::int32_t handle = scripted::windowHandleOf(control);
    recordCall(callText("GetWindowHandle", {name(control)}), num(handle));
    return handle;
}

std::int32_t GetClientWidth(Window window) {
    const std::int32_t width = windowState(window).clientWidth;
    recordCall(callText("GetClientWidth", {name(window)}), num(width));
    return width;
}

std::int32_t GetClientHeight(Window window) {
    const std::int32_t height = windowState(window).clientHeight;
    recordCall(callText("GetClientHeight", {name(window)}), num(height));
    return height;
}

// The call is recorded even for a control that is not live. The values are stored as given,
// negative ones included.
void MoveControl(Control control, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    recordCall(callText("MoveControl", {name(control), num(left), num(top), num(width), num(height)}));
    if (!live(control)) return;
    ControlState& state = controlState(control);
    state.left = left;
    state.top = top;
    state.width = width;
    state.height = height;
}

// ---- Properties --------------------------------------------------------------------

Text readText(Control control) {
    // Reads come straight from the stored state, with no live check, and the text is recorded
    // quoted as the call's result.
    Text text = controlState(control).text;
    recordCall(callText("readText", {name(control)}), scripted::quoted(text));
    return text;
}

void writeText(Control control, const Text& text) {
    recordCall(callText("writeText", {name(control), scripted::quoted(text)}));
    if (live(control)) controlState(control).text = text;
}

bool readDisabled(Control control) {
    const bool disabled = controlState(control).disabled;
    recordCall(callText("readDisabled", {name(control)}), boolText(disabled));
    return disabled;
}

void writeDisabled(Control control, bool disabled) {
    recordCall(callText("writeDisabled", {name(control), boolText(disabled)}));
    if (live(control)) controlState(control).disabled = disabled;
}

std::int32_t readWidth(Control control) {
    const std::int32_t width = controlState(control).width;
    recordCall(callText("readWidth", {name(control)}), num(width));
    return width;
}

void writeWidth(Control control, std::int32_t width) {
    recordCall(callText("writeWidth", {name(control), num(width)}));
    // A width below 0 leaves an empty control.
    if (live(control)) scripted::setSize(control, width, controlState(control).height);
}

std::int32_t readHeight(Control control) {
    const std::int32_t height = controlState(control).height;
    recordCall(callText("readHeight", {name(control)}), num(height));
    return height;
}

std::int32_t readFontSize(Control control) {
    const std::int32_t size = controlState(control).fontSize;
    recordCall(callText("readFontSize", {name(control)}), num(size));
    return size;
}

// The size is stored as given, without any range applied.
void writeFontSize(Control control, std::int32_t size) {
    recordCall(callText("writeFontSize", {name(control), num(size)}));
    if (live(control)) controlState(control).fontSize = size;
}

// ---- Canvases and pictures ------------------------------------------------------------

void ClearCanvas(Control canvas) {
    recordCall(callText("ClearCanvas", {name(canvas)}));
    if (!live(canvas)) return;
    auto& pixels = controlState(canvas).pixels;
    std::fill(pixels.begin(), pixels.end(), scripted::blank);
}

// The call is recorded before the handle is checked. An unknown handle or a dead canvas draws
// nothing. Each pixel is clipped on its own, so a picture 4 wide drawn at x = -2 shows only its
// columns 2 and 3, at canvas columns 0 and 1.
void DrawPicture(Control canvas, PictureHandle handle, std::int32_t x, std::int32_t y) {
    recordCall(callText("DrawPicture", {name(canvas), num(handle), num(x), num(y)}));
    const Picture* drawn = picture(handle);
    if (!live(canvas) || drawn == nullptr) return;
    ControlState& state = controlState(canvas);
    for (std::int32_t py = 0; py < drawn->height; ++py)
        for (std::int32_t px = 0; px < drawn->width; ++px)
            if (insideCanvas(state, x + px, y + py))
                pixelAt(state, x + px, y + py) =
                    drawn->pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(drawn->width) +
                                  static_cast<std::size_t>(px)];
}

// The canvas only appears in the record. An unknown handle reports width 0.
std::int32_t GetPictureWidth(Control canvas, PictureHandle handle) {
    const Picture* found = picture(handle);
    const std::int32_t width = found ? found->width : 0;
    recordCall(callText("GetPictureWidth", {name(canvas), num(handle)}), num(width));
    return width;
}

std::int32_t GetPictureHeight(Control canvas, PictureHandle handle) {
    const Picture* found = picture(handle);
    const std::int32_t height = found ? found->height : 0;
    recordCall(callText("GetPictureHeight", {name(canvas), num(handle)}), num(height));
    return height;
}

// A read outside the canvas does not index the pixels. It is logged as a violation and answers
// blank, and the blank result is recorded like any other.
Colour GetPixel(Control canvas, std::int32_t x, std::int32_t y) {
    ControlState& state = controlState(canvas);
    const std::string call = callText("GetPixel", {name(canvas), num(x), num(y)});
    if (!insideCanvas(state, x, y)) {
        world().violations.push_back(call + " outside the canvas");
        recordCall(call, hex(scripted::blank));
        return scripted::blank;
    }
    const Colour colour = pixelAt(state, x, y);
    recordCall(call, hex(colour));
    return colour;
}

void SetPixel(Control canvas, std::int32_t x, std::int32_t y, Colour colour) {
    const std::string call = callText("SetPixel", {name(canvas), num(x), num(y), hex(colour)});
    recordCall(call);
    ControlState& state = controlState(canvas);
    // The bounds are checked before liveness, so an out-of-range write is logged as a violation
    // even on a dead canvas. An in-range write changes a pixel only when the canvas is live.
    if (!insideCanvas(state, x, y)) return world().violations.push_back(call + " outside the canvas");
    if (live(canvas)) pixelAt(state, x, y) = colour;
}

void PaintRectangle(Control canvas, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    std::int32_t mode, Colour colour1, Colour colour2) {
    recordCall(callText("PaintRectangle", {name(canvas), num(left), num(top), num(width), num(height), num(mode),
                                           hex(colour1), hex(colour2)}));
    if (!live(canvas)) return;
    ControlState& state = controlState(canvas);
    // The gradient runs over the rectangle's own rows, not the canvas's, so clipped rows keep
    // their place in it. A width or height of 0 or less paints nothing.
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t column = 0; column < width; ++column)
            if (insideCanvas(state, left + column, top + row))
                pixelAt(state, left + column, top + row) =
                    mode == 1 ? gradient(colour1, colour2, row, height) : colour1;
}

PictureHandle LoadPicture(const Text& fileName) {
    World& w = world();
    const auto file = w.pictureFiles.find(fileName);
    // Every call appends an entry, an empty picture when the file is not scripted. Handles
    // therefore count up from 1 and are never reused, and loading the same file twice gives two
    // handles.
    w.pictures.push_back(file != w.pictureFiles.end() ? file->second : Picture{});
    const auto handle = static_cast<PictureHandle>(w.pictures.size());
    recordCall(callText("LoadPicture", {scripted::quoted(fileName)}), num(handle));
    return handle;
}

// ---- Dialogs, message boxes, events, drops, files ---------------------------------------

bool ShowDialog(Control dialog) {
    const std::string call = callText("ShowDialog", {name(dialog)});
    World& w = world();
    // The closed check comes first, so no scripted answer is used up while the main window is
    // closed.
    if (w.mainClosed) {
        recordCall(call, "not shown");
        return false;
    }
    if (w.dialogAnswers.empty()) {
        w.violations.push_back(call + " without a scripted answer");
        recordCall(call, "false");
        return false;
    }
    const scripted::DialogAnswer answer = std::move(w.dialogAnswers.front());
    w.dialogAnswers.pop_front();
    // The name is stored only on a confirm, so a cancelled dialog keeps the name from its last
    // confirmed showing.
    if (answer.confirm) controlState(dialog).fileName = answer.fileName;
    recordCall(call, boolText(answer.confirm));
    return answer.confirm;
}

Text readFileName(Control dialog) {
    Text fileName = controlState(dialog).fileName;
    recordCall(callText("readFileName", {name(dialog)}), scripted::quoted(fileName));
    return fileName;
}

void ShowMessageBox(const Text& text, std::int32_t style, const Text& title) {
    const std::string call = callText("ShowMessageBox", {scripted::quoted(text), num(style), scripted::quoted(title)});
    World& w = world();
    if (w.mainClosed) return recordCall(call, "not shown");
    recordCall(call);
    // Boxes that were shown are counted from 1, and the new count selects which scheduled actions
    // are delivered. Boxes not shown because the main window is closed do not advance the count.
    deliverScheduled(w.messageBoxActions, ++w.messageBoxes);
}

void ProcessEvents() {
    recordCall("ProcessEvents()");
    World& w = world();
    // Unlike message boxes, dispatches are counted and delivered even after the main window has
    // closed.
    deliverScheduled(w.dispatchActions, ++w.dispatches);
}

void RegisterDropTarget(Control dropTarget, std::int32_t windowHandle) {
    recordCall(callText("RegisterDropTarget", {name(dropTarget), num(windowHandle)}));
    // Registering a second target for the same window handle replaces the first.
    world().dropTargets.insert_or_assign(windowHandle, dropTarget);
}

bool WriteBytesToFile(const Text& fileName, std::span<const std::uint8_t> bytes) {
    World& w = world();
    // A scripted failing name fails the write and leaves any earlier content for that name in
    // place. Otherwise the file's whole content is replaced by the bytes, and the byte count and
    // outcome are recorded.
    const bool fails = std::find(w.failingFiles.begin(), w.failingFiles.end(), fileName) != w.failingFiles.end();
    recordCall(callText("WriteBytesToFile", {scripted::quoted(fileName), num(std::ssize(bytes)) + " bytes"}),
               boolText(!fails));
    if (fails) return false;
    w.files[fileName] = Bytes(bytes.begin(), bytes.end());
    return true;
}

}  // namespace host
