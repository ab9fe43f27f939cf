#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "host/qt/backend.h"
#include "host/qt/encoding.h"
#include "host/qt/form_state.h"
#include "host/qt/widgets.h"
#include "host/windows.h"

namespace host::qt {

void showText(QWidget* widget, const Text& text) {
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(fromGbk(text));
    } else if (auto* label = qobject_cast<TransparentLabel*>(widget)) {
        label->setCaption(fromGbk(text));
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        box->setPlainText(withLineBreaks(fromGbk(text)));
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(fromGbk(text));
    }
}

Text widgetText(QWidget* widget) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        // The raw text keeps what plain text would alter (no-break spaces); its
        // paragraph and line separators are the box's line breaks.
        QString text = box->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        return toGbk(text);
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return toGbk(line->text());
    return {};
}

}  // namespace host::qt

namespace host {

// Reads come from the backend's own copy, so the character pass, which reads a
// glyph box once per pixel, converts a box's text only after the user edited it.
Text readText(Control control) {
    qt::ControlState* state = qt::controlState(control);
    if (!state) return {};
    if (state->textStale) {
        state->text = qt::widgetText(state->widget);
        state->textStale = false;
    }
    return state->text;
}

void writeText(Control control, const Text& text) {
    if (!qt::isCreated(control)) return;
    qt::ControlState& state = *qt::controlState(control);
    if (state.widget) qt::showText(state.widget, text);
    // Read back as written, byte for byte, until the user edits it.
    state.text = text;
    state.textStale = false;
}

bool readDisabled(Control control) {
    const qt::ControlState* state = qt::controlState(control);
    return state && state->disabled;
}

void writeDisabled(Control control, bool disabled) {
    if (!qt::isCreated(control)) return;
    qt::ControlState& state = *qt::controlState(control);
    state.disabled = disabled;
    if (state.widget) state.widget->setEnabled(!disabled);
}

std::int32_t readWidth(Control control) {
    const qt::ControlState* state = qt::controlState(control);
    return state ? state->width : 0;
}

void writeWidth(Control control, std::int32_t width) {
    if (!qt::isCreated(control)) return;
    qt::ControlState& state = *qt::controlState(control);
    state.width = std::max(width, 0);
    if (state.widget) state.widget->resize(state.width, state.height);
}

std::int32_t readHeight(Control control) {
    const qt::ControlState* state = qt::controlState(control);
    return state ? state->height : 0;
}

std::int32_t readFontSize(Control control) {
    const qt::ControlState* state = qt::controlState(control);
    return state ? state->fontSize : 0;
}

void writeFontSize(Control control, std::int32_t size) {
    if (!qt::isCreated(control)) return;
    qt::ControlState& state = *qt::controlState(control);
    state.fontSize = size;
    if (state.widget) qt::applyFontSize(state.widget, size);
}

}  // namespace host
