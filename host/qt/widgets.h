// Internal to the Qt backend: the widgets the form builder makes where Qt's
// stock ones do not behave as the forms need: windows that paint the form's
// background and report resizes and closes, labels that fit their text into
// their small form boxes, and filters that turn wheel turns and file drops
// into the program's events.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include "host/form.h"
#include "host/qt/form_state.h"

class QEventLoop;

namespace host::qt {

// A top-level window built from form data. Its size is the client size.
class FormWindow : public QWidget {
    Q_OBJECT

public:
    explicit FormWindow(WindowState& state);

    // Returns once the window is hidden again or the program closes.
    void runModal();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    WindowState& state;
    QPixmap background;
    QEventLoop* modalLoop = nullptr;
};

// Shows its text over the window's background, wrapped, with CR LF as a line
// break. The form boxes are small, so the font shrinks below its size until the
// text fits the box, if it can.
class TransparentLabel : public QLabel {
    Q_OBJECT

public:
    explicit TransparentLabel(QWidget* parent);

    void setCaption(const QString& text);
    void setPointSize(int points);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitFont();

    int pointSize;
};

// Turns wheel turns over a text box into the control's wheel event, in whole
// notches, with the key state bits Ctrl 1, Shift 2, Alt 4, Meta 8. Ctrl alone
// belongs to the program, so the box neither scrolls nor zooms then; other key
// states keep the box's own scrolling.
class WheelRelay : public QObject {
    Q_OBJECT

public:
    WheelRelay(Control control, QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Control control;
    QWidget* viewport;
    int pendingAngle = 0;  // a high-resolution turn that has not made a notch yet
};

// Makes one widget accept drops of local files and raises the drop target's
// files-dropped event with their names, CR LF between them. Files whose names
// hold CR or LF are left out; a drop of only such files raises nothing.
class DropRelay : public QObject {
    Q_OBJECT

public:
    DropRelay(Control dropTarget, QWidget* widget);

    void setDropTarget(Control target) { dropTarget = target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Control dropTarget;
};

// The key state of the program's events for Qt's modifiers.
std::int32_t keyStateOf(Qt::KeyboardModifiers modifiers);

// The same text with CR LF, lone CR and lone LF all as '\n'.
QString withLineBreaks(QString text);

// Applies a FontSize to a widget: the value is the program's, what is drawn
// stays within sizes a font can have.
void applyFontSize(QWidget* widget, std::int32_t points);

}  // namespace host::qt
