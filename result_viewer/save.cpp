#include "host/conversions.h"
#include "host/dialogs.h"
#include "host/file_output.h"
#include "host/message_box.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"
#include "result_viewer/result_viewer.h"

// Writes exactly the box's bytes: GBK, rows ended by CR LF as they stand, no
// byte-order mark and no terminating zero. A successful save stays silent; a
// failed one says so, naming the file, since the text is then not saved.
void OnSaveToFileClicked() {
    if (!host::ShowDialog(resultWindow::saveDialog)) return;
    const host::Bytes bytes = host::ToBytes(host::readText(resultWindow::resultText));
    const host::Text fileName = host::readFileName(resultWindow::saveDialog);
    if (!host::WriteBytesToFile(fileName, bytes)) {
        host::ShowMessageBox(host::Text(texts::saveFailed) + fileName, host::messageError,
                             host::Text(texts::errorTitle));
    }
}
