#include <vector>

#include "converter/converter.h"
#include "host/canvas.h"
#include "host/conversions.h"
#include "host/dialogs.h"
#include "host/picture_store.h"
#include "host/windows.h"
#include "resources/forms.h"

namespace {

// Stop is disabled exactly while no run is in progress.
bool idle() { return host::readDisabled(mainWindow::stopButton); }

void loadAndDraw(const host::Text& fileName) {
    currentPicture = host::LoadPicture(fileName);
    host::ClearCanvas(mainWindow::pictureCanvas);
    host::DrawPicture(mainWindow::pictureCanvas, currentPicture, 0, 0);
}

}  // namespace

void OnOpenPictureClicked() {
    if (!idle()) return;
    if (!host::ShowDialog(mainWindow::openDialog)) return;
    loadAndDraw(host::readFileName(mainWindow::openDialog));
}

// Only the first dropped file is loaded; the list is split on every drop, even
// one that arrives during a run and is ignored.
void OnPictureFilesDropped(const host::Text& fileNames) {
    const std::vector<host::Text> names = host::SplitText(fileNames, "\r\n");
    if (!idle() || names.empty()) return;
    loadAndDraw(names.front());
}
