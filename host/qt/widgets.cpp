#include "host/qt/widgets.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include "host/qt/encoding.h"

namespace host::qt {

namespace {

QString resourcePath(std::string_view name) {
    return QStringLiteral(":/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Both windows carry the same large picture; decode it once.
QPixmap loadPicture(std::string_view name) {
    if (name.empty()) return {};
    const QString path = resourcePath(name);
    QPixmap picture;
    if (!QPixmapCache::find(path, &picture) && picture.load(path)) QPixmapCache::insert(path, picture);
    return picture;
}

// The forms were laid out for a 9-point interface font; larger defaults would
// not fit their 24-pixel edit boxes.
constexpr int formPointSize = 9;

}  // namespace

FormWindow::FormWindow(WindowState& state) : QWidget(nullptr), state(state) {
    const FormData& form = *state.form;
    setObjectName(QString::fromUtf8(form.name.data(), static_cast<qsizetype>(form.name.size())));
    setWindowTitle(fromGbk(form.caption));
    if (!form.icon.empty()) setWindowIcon(QIcon(resourcePath(form.icon)));
    background = loadPicture(form.backgroundPicture);

    QFont font = this->font();
    font.setPointSize(formPointSize);
    setFont(font);

    // Flags first: changing them re-creates the window and would lose its place.
    if (!form.resizable)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    move(form.left, form.top);
    if (form.resizable)
        resize(form.width, form.height);
    else
        setFixedSize(form.width, form.height);
}

void FormWindow::runModal() {
    // Modality takes effect when a window is shown, so a shown one is shown anew.
    if (isVisible()) hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop = &loop;
    if (isVisible() && !programClosed()) loop.exec();
    modalLoop = nullptr;
    const bool shown = isVisible();
    if (shown) hide();
    setWindowModality(Qt::NonModal);
    if (shown) show();
}

void FormWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, palette().window());
    if (!background.isNull()) painter.drawPixmap(area, background, area);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    windowResized(state);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Closing hides: handlers still running inside an event dispatch may use
    // this window, so it is destroyed only when the program ends.
    event->accept();
    windowClosing(state);
}

void FormWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (modalLoop) modalLoop->quit();
}

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent), pointSize(parent->font().pointSize()) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TransparentLabel::setCaption(const QString& text) {
    setText(withLineBreaks(text));
    fitFont();
}

void TransparentLabel::setPointSize(int points) {
    pointSize = points;
    fitFont();
}

void TransparentLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fitFont();
}

void TransparentLabel::fitFont() {
    QFont font = parentWidget()->font();
    font.setPointSize(pointSize);
    constexpr int smallestPixels = 6;
    const int largestPixels = QFontInfo(font).pixelSize();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    for (int pixels = largestPixels; pixels >= smallestPixels; --pixels) {
        if (pixels != largestPixels) font.setPixelSize(pixels);
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, width(), height()), flags, text());
        if (needed.width() <= width() && needed.height() <= height()) break;
    }
    if (font != this->font()) setFont(font);
}

WheelRelay::WheelRelay(Control control, QWidget* box) : QObject(box), control(control), viewport(box) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(box)) {
        viewport = area->viewport();
        area->verticalScrollBar()->installEventFilter(this);
        area->horizontalScrollBar()->installEventFilter(this);
    }
    viewport->installEventFilter(this);
}

bool WheelRelay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    // A scroll area passes the viewport's wheel events on to its scroll bars;
    // only the user's own turns over a scroll bar count there.
    if (watched != viewport && !event->spontaneous()) return false;

    auto* wheel = static_cast<QWheelEvent*>(event);
    const std::int32_t keyState = keyStateOf(wheel->modifiers());
    const int angle = wheel->angleDelta().y();
    if ((angle > 0 && pendingAngle < 0) || (angle < 0 && pendingAngle > 0)) pendingAngle = 0;
    pendingAngle += angle;
    const int notches = pendingAngle / QWheelEvent::DefaultDeltasPerStep;
    pendingAngle -= notches * QWheelEvent::DefaultDeltasPerStep;

    if (notches != 0) wheelScrolled(control, notches, keyState);
    if (keyState == 1) {
        wheel->accept();
        return true;
    }
    return false;
}

DropRelay::DropRelay(Control dropTarget, QWidget* widget) : QObject(widget), dropTarget(dropTarget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

namespace {

// The dropped local files whose names the event's text can carry. The names
// are joined by CR LF there, so a name holding CR or LF would be read as other
// names (a dropped "p/crlf\r\nname.jpg" as "p/crlf"): such a file is left
// out, as if it had not been dropped.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString file = QDir::toNativeSeparators(url.toLocalFile());
        if (!file.contains(u'\r') && !file.contains(u'\n')) files.append(file);
    }
    return files;
}

}  // namespace

bool DropRelay::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!localFiles(drag->mimeData()).isEmpty() && !programClosed())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        Text names;
        for (const QString& file : files) {
            if (!names.empty()) names += "\r\n";
            names += toGbk(file);
        }
        filesDropped(dropTarget, names);
        return true;
    }
    default:
        return false;
    }
}

std::int32_t keyStateOf(Qt::KeyboardModifiers modifiers) {
    std::int32_t state = 0;
    if (modifiers & Qt::ControlModifier) state |= 1;
    if (modifiers & Qt::ShiftModifier) state |= 2;
    if (modifiers & Qt::AltModifier) state |= 4;
    if (modifiers & Qt::MetaModifier) state |= 8;
    return state;
}

QString withLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void applyFontSize(QWidget* widget, std::int32_t points) {
    constexpr std::int32_t smallest = 1;
    constexpr std::int32_t largest = 400;
    const int drawn = static_cast<int>(std::clamp(points, smallest, largest));
    if (auto* label = qobject_cast<TransparentLabel*>(widget)) {
        label->setPointSize(drawn);
        return;
    }
    QFont font = widget->font();
    if (font.pointSize() == drawn) return;
    font.setPointSize(drawn);
    widget->setFont(font);
}

}  // namespace host::qt
