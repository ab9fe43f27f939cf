/*
 * Binds each handler name used by the form data to its function, wrapped in the host handler kind
 * that fits its signature: plain, dropped files or wheel.
 */
#include <array>

#include "converter/converter.h"
#include "host/program.h"
#include "result_viewer/result_viewer.h"

// The handlers that the form data names, by name.
std::span<const host::HandlerBinding> host::programHandlers() {
    // Being static, the array outlives every call, so the returned span never dangles; the count 8
    // must equal the number of entries.
    static constexpr std::array<host::HandlerBinding, 8> handlers{{
        {"OnMainWindowCreated", host::PlainHandler{OnMainWindowCreated}},
        {"OnOpenPictureClicked", host::PlainHandler{OnOpenPictureClicked}},
        {"OnPictureFilesDropped", host::FilesDroppedHandler{OnPictureFilesDropped}},
        {"OnStartClicked", host::PlainHandler{OnStartClicked}},
        {"OnStopClicked", host::PlainHandler{OnStopClicked}},
        {"OnResultWindowResized", host::PlainHandler{OnResultWindowResized}},
        {"OnResultTextWheel", host::WheelHandler{OnResultTextWheel}},
        {"OnSaveToFileClicked", host::PlainHandler{OnSaveToFileClicked}},
    }};
    return handlers;
}
