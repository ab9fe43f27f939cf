// Form data: windows and their controls are declared as constant data that the
// host builds, so the program describes its windows instead of constructing
// widgets, and a control is addressed by its window and form name alone.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

enum class ControlClass { Canvas, Button, TransparentLabel, EditBox, CommonDialog, DropTarget };
enum class DialogKind { Open, Save };

// The events a form can bind to a handler of the program.
enum class Event { None, Created, Resized, Clicked, FilesDropped, WheelScrolled };

struct ControlData {
    std::string_view name;  // form name (UTF-8), also the widget's object name
    ControlClass controlClass;
    int left, top, width, height;
    std::string_view text = {};  // initial caption or content, GBK
    bool visible = true;
    bool disabled = false;
    bool multiLine = false;        // edit boxes: several lines, no wrapping
    bool scrollBars = false;       // edit boxes: scroll bars in both directions
    bool invertedColours = false;  // edit boxes: background and text colour swapped
    DialogKind dialogKind = DialogKind::Open;
    std::string_view dialogTitle = {};       // GBK; empty: the host's own title
    std::string_view dialogFilter = {};      // GBK, "description|patterns|..."
    std::string_view defaultExtension = {};  // GBK, without the dot
    Event event = Event::None;
    std::string_view handler = {};  // name of the bound handler, see program.h
};

struct FormData {
    std::string_view name;     // identifies the window, e.g. for tests
    std::string_view caption;  // GBK
    int left, top, width, height;
    bool resizable;
    std::string_view backgroundPicture;  // resource name
    std::string_view icon;               // resource name
    Event event = Event::None;
    std::string_view handler = {};
    std::span<const ControlData> controls;
};

// A window is addressed by its form data.
using Window = const FormData*;

// A control is addressed by its window and its place in that window's form data.
struct Control {
    Window window;
    int index;

    const ControlData& data() const { return window->controls[static_cast<std::size_t>(index)]; }
    friend bool operator==(const Control&, const Control&) = default;
};

// The index of a named control, checked at compile time.
template <std::size_t N>
consteval int indexOf(const ControlData (&controls)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (controls[i].name == name) return static_cast<int>(i);
    throw "no control of that name in the form";
}

}  // namespace host
