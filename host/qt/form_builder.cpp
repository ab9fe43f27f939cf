/*
 * Turns a loaded form's data into a hidden Qt window with one widget per control that has a face,
 * and fills the WindowState the rest of the backend reads. buildWindow walks the controls in form
 * order, copies each one's properties into its ControlState, asks makeWidget for the widget, and
 * applies place, enabled state, visibility and text to it. Edit boxes mark their state's text
 * stale on every edit, and buttons and wheel-bound controls pass their events on through
 * controlClicked and WheelRelay.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/qt/canvas_widget.h"
#include "host/qt/encoding.h"
#include "host/qt/form_state.h"
#include "host/qt/widgets.h"

// The pictures the forms name live in the backend's static library, whose
// resource initialiser the linker would otherwise drop.
static void initialiseResources() { Q_INIT_RESOURCE(resources); }

namespace host::qt {

namespace {

// Control names become object names as UTF-8; only texts go through the GBK conversion.
QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void setColours(QWidget* widget, Qt::GlobalColor base, Qt::GlobalColor text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// The lambdas keep `state` by reference, which holds because the controls vector is sized before
// any widget is made and never resized afterwards.
QWidget* makeEditBox(const ControlData& data, FormWindow* window, ControlState& state) {
    const Qt::GlobalColor base = data.invertedColours ? Qt::black : Qt::white;
    const Qt::GlobalColor text = data.invertedColours ? Qt::white : Qt::black;
    if (!data.multiLine) {
        auto* box = new QLineEdit(window);
        setColours(box, base, text);
        QObject::connect(box, &QLineEdit::textChanged, box, [&state] { state.textStale = true; });
        return box;
    }
    auto* box = new QPlainTextEdit(window);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab and Shift+Tab move through the form as they do everywhere else; the
    // result is character art, where a typed tab has no place.
    box->setTabChangesFocus(true);
    const Qt::ScrollBarPolicy policy = data.scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    box->setHorizontalScrollBarPolicy(policy);
    box->setVerticalScrollBarPolicy(policy);
    // Text edits take drops on their viewport, so switching drops off on the widget alone would
    // still let dropped files in as text.
    box->viewport()->setAcceptDrops(false);
    setColours(box, base, text);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [&state] { state.textStale = true; });
    return box;
}

QWidget* makeWidget(const ControlData& data, Control control, FormWindow* window, ControlState& state) {
    switch (data.controlClass) {
    case ControlClass::Canvas:
        return new CanvasWidget(window);
    case ControlClass::Button: {
        auto* button = new QPushButton(window);
        // With autoDefault off, a focused button does not turn into the default button that Enter
        // presses.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [control] { controlClicked(control); });
        return button;
    }
    case ControlClass::TransparentLabel:
        return new TransparentLabel(window);
    case ControlClass::EditBox:
        return makeEditBox(data, window, state);
    case ControlClass::CommonDialog:
    case ControlClass::DropTarget:
        break;
    }
    // Dialogs and drop targets get no widget, so buildWindow skips them: no handle, and their
    // widget stays nullptr.
    return nullptr;  // no face
}

}  // namespace

std::unique_ptr<WindowState> buildWindow(Window form, std::vector<Control>& handles) {
    // The static's initialiser runs the resource setup once, on the first window built.
    static const bool resourcesReady = (initialiseResources(), true);
    (void)resourcesReady;

    auto state = std::make_unique<WindowState>();
    state->form = form;
    state->handler = common::bindingOf(*form, "window", form->event, form->handler);
    state->widget = std::make_unique<FormWindow>(*state);
    FormWindow* window = state->widget.get();
    const std::int32_t defaultFontSize = window->font().pointSize();

    state->controls.resize(form->controls.size());
    for (std::size_t i = 0; i < form->controls.size(); ++i) {
        const ControlData& data = form->controls[i];
        const Control control{form, static_cast<int>(i)};
        ControlState& c = state->controls[i];
        c.handler = common::bindingOf(*form, data.name, data.event, data.handler);
        c.text = Text(data.text);
        c.disabled = data.disabled;
        c.left = data.left;
        c.top = data.top;
        // Negative sizes from the form become 0, keeping ControlState's rule that sizes are never
        // negative.
        c.width = std::max(data.width, 0);
        c.height = std::max(data.height, 0);
        c.fontSize = defaultFontSize;

        QWidget* widget = makeWidget(data, control, window, c);
        if (!widget) continue;
        c.widget = widget;
        handles.push_back(control);
        // Handles count from 1 in the order widgets are made: if the first control is a dialog and
        // the second a button, the button gets handle 1, naming handles[0].
        c.handle = static_cast<std::int32_t>(handles.size());

        widget->setObjectName(utf8(data.name));
        // Only a registered drop target takes drops; edit boxes would otherwise
        // take dropped files as text.
        widget->setAcceptDrops(false);
        widget->setGeometry(c.left, c.top, c.width, c.height);
        widget->setEnabled(!c.disabled);
        widget->setVisible(data.visible);
        showText(widget, c.text);
        // Showing the text fires textChanged in edit boxes, which marks it stale; clearing the
        // flag afterwards keeps c.text as the value read back.
        c.textStale = false;
        // Only a control bound to a wheel handler gets a WheelRelay, owned by its widget.
        if (std::holds_alternative<WheelHandler>(c.handler)) new WheelRelay(control, widget);
    }
    return state;
}

}  // namespace host::qt
