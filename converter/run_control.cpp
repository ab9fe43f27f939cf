#include "converter/converter.h"
#include "host/message_box.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

namespace {

// Every click on Start during a run nests a whole run on the GUI thread's
// stack. Beyond this depth a further click is ignored, so that a user who
// keeps clicking cannot overflow the stack.
constexpr int maxNestedRuns = 100;
int runsInProgress = 0;

class RunDepth {
public:
    RunDepth() { ++runsInProgress; }
    ~RunDepth() { --runsInProgress; }
    RunDepth(const RunDepth&) = delete;
    RunDepth& operator=(const RunDepth&) = delete;
};

void setStatus(std::string_view text) { host::writeText(mainWindow::statusLabel, host::Text(text)); }

}  // namespace

void OnStartClicked() {
    if (runsInProgress >= maxNestedRuns) return;
    const RunDepth depth;

    stopRequested = 0;
    host::writeDisabled(mainWindow::stopButton, false);
    setStatus(texts::statusGreyPass);
    ConvertToGrey();
    setStatus(texts::statusCharacterPass);
    const host::Text result = ConvertToCharacterArt();

    if (result.empty()) {
        setStatus(texts::statusFailed);
        host::writeDisabled(mainWindow::stopButton, true);
        return;
    }
    host::LoadWindow(&form::resultWindow, false);
    host::writeText(resultWindow::resultText, result);
    host::ShowMessageBox(host::Text(texts::success), host::messageInformation, host::Text(texts::successTitle));
    setStatus(texts::statusReady);
    host::writeDisabled(mainWindow::stopButton, true);
}

void OnStopClicked() { stopRequested = 1; }
