#include "converter/converter.h"
#include "host/drop_target.h"
#include "host/message_box.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

// Drops are accepted on the picture canvas only; the notice follows once that holds.
void OnMainWindowCreated() {
    const std::int32_t canvasWindow = host::GetWindowHandle(mainWindow::pictureCanvas);
    host::RegisterDropTarget(mainWindow::pictureDropTarget, canvasWindow);
    host::ShowMessageBox(host::Text(texts::recommendation), host::messagePlain,
                         host::Text(texts::recommendationTitle));
}
