#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "host/dialogs.h"
#include "host/message_box.h"
#include "host/qt/backend.h"
#include "host/qt/encoding.h"
#include "host/qt/form_state.h"
#include "host/qt/widgets.h"

namespace host::qt {

namespace {

// The forms' "*.*" means every file, as it does where such filters come from;
// on Linux the same wildcard would pass over names without a dot.
QString pattern(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed;
}

// The form's "description|patterns|description|patterns" (patterns separated
// by ';') as Qt name filters. Qt takes the patterns from the filter's last
// parentheses, separated by spaces, and with HideNameFilterDetails shows only
// what stands before them: the form's description as it is.
QStringList nameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& part : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            if (const QString p = pattern(part); !p.isEmpty()) patterns.append(p);
        if (patterns.isEmpty()) patterns.append(QStringLiteral("*"));
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

QMessageBox::Icon iconOf(std::int32_t style) {
    switch (style & 0xF0) {
    case messageError:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case messageInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

}  // namespace

}  // namespace host::qt

namespace host {

// Qt's own dialog rather than the desktop's, so that it behaves the same on
// every system and answers to the same settings.
bool ShowDialog(Control dialog) {
    if (!qt::isCreated(dialog)) return false;
    const ControlData& data = dialog.data();
    const bool save = data.dialogKind == DialogKind::Save;

    QFileDialog box(qt::dialogParent(dialog.window));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::HideNameFilterDetails);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // An empty title leaves Qt's own "Open" or "Save As".
    if (!data.dialogTitle.empty()) box.setWindowTitle(qt::fromGbk(data.dialogTitle));
    if (const QStringList filters = qt::nameFilters(qt::fromGbk(data.dialogFilter)); !filters.isEmpty())
        box.setNameFilters(filters);
    // Picture and text files come with their extensions in any case.
    box.setFilter(box.filter() & ~QDir::CaseSensitive);
    if (!data.defaultExtension.empty()) box.setDefaultSuffix(qt::fromGbk(data.defaultExtension));

    if (box.exec() != QDialog::Accepted || qt::programClosed()) return false;
    const QStringList files = box.selectedFiles();
    if (files.isEmpty()) return false;
    qt::controlState(dialog)->fileName = qt::toGbk(QDir::toNativeSeparators(files.first()));
    return true;
}

Text readFileName(Control dialog) {
    const qt::ControlState* state = qt::controlState(dialog);
    return state ? state->fileName : Text();
}

void ShowMessageBox(const Text& text, std::int32_t style, const Text& title) {
    if (qt::programClosed()) return;
    QMessageBox box(qt::iconOf(style), qt::fromGbk(title), qt::withLineBreaks(qt::fromGbk(text)), QMessageBox::Ok,
                    qt::dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace host
