// Internal to the scripted backend: the simulated world that the host calls
// act on and the script reads from, shared by the host calls and the test API.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/scripted/scripted.h"

namespace scripted::detail {

struct ControlState {
    host::Text text;
    bool disabled = false;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t fontSize = 9;
    host::Text fileName;               // dialogs: the last confirmed name
    std::vector<host::Colour> pixels;  // canvases: width × height, row by row
};

struct WindowState {
    bool loaded = false;
    bool shown = false;
    std::int32_t clientWidth = 0, clientHeight = 0;
    std::vector<ControlState> controls;
};

struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<host::Colour> pixels;
};

struct World {
    std::vector<Entry> record;

    std::map<host::Window, WindowState> windows;
    bool mainClosed = false;
    host::Window pendingCreated = nullptr;

    std::map<host::Text, Picture> pictureFiles;
    std::vector<Picture> pictures;  // handle h names pictures[h - 1]
    std::map<std::int32_t, host::Control> dropTargets;  // window handle → drop target

    std::map<host::Text, host::Bytes> files;
    std::vector<host::Text> failingFiles;

    std::multimap<int, Action> dispatchActions;
    std::deque<Action> loopActions;
    std::multimap<int, Action> messageBoxActions;
    std::deque<DialogAnswer> dialogAnswers;
    int dispatches = 0;
    int messageBoxes = 0;

    bool ended = false;
    std::int32_t exitStatus = -1;
    std::vector<std::string> violations;
};

World& world();

// The state of a window or control, built from the form data on first use.
WindowState& windowState(host::Window window);
ControlState& controlState(host::Control control);

// True while writes to the control's window take effect: loaded, and not gone
// with the main window.
bool live(host::Control control);

// Rendering for entries.
std::string name(host::Window window);
std::string name(host::Control control);
std::string hex(host::Colour colour);
inline std::string boolText(bool value) { return value ? "true" : "false"; }

void recordCall(std::string call, std::string result = {});
void recordEvent(std::string event, std::string ignoredBecause = {});

// Calls the handler that the form data binds, by name.
void invokePlain(std::string_view handler);
void invokeFilesDropped(std::string_view handler, const host::Text& fileNames);
void invokeWheel(std::string_view handler, std::int32_t distance, std::int32_t keyState);

// Delivers and forgets the actions scheduled under `key`.
void deliverScheduled(std::multimap<int, Action>& actions, int key);

}  // namespace scripted::detail
