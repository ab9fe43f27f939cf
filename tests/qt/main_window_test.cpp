// The main window as the program starts it: its sixteen controls with their
// places, texts and states, the bindings of every form, the notice, drops on
// the picture canvas and nowhere else, and the open dialog's filter.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "converter/converter.h"
#include "harness.h"
#include "host/canvas.h"
#include "host/conversions.h"
#include "host/dialogs.h"
#include "host/message_box.h"
#include "host/qt/form_state.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

using harness::bytes;

// All slots share one main window: initTestCase starts it once and cleanupTestCase ends the
// program. Slots that change a control's text, enabled state or width put it back before
// returning, so later slots see the form's values. Drops are not undone, so drop tests compare
// currentPicture against its value before each drop.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void showsTheNoticeOnce();
    void controls_data();
    void controls();
    void dialogAndDropTargetHaveNoFace();
    void glyphBoxesHoldTheirGbkTexts();
    void labelsFitTheirBoxes_data();
    void labelsFitTheirBoxes();
    void disabledButtonRaisesNoClick();
    void windowHandlesNameWidgets();
    void glyphBoxKeepsCharactersOutsideGbk();
    void dropOnCanvasLoadsFirstFile_data();
    void dropOnCanvasLoadsFirstFile();
    void dropElsewhereRaisesNothing_data();
    void dropElsewhereRaisesNothing();
    void dropOfNonFilesRaisesNothing();
    void dropKeepsOnlyLocalFiles();
    void dropLeavesOutNamesWithLineBreaks_data();
    void dropLeavesOutNamesWithLineBreaks();
    void messageBoxStyles_data();
    void messageBoxStyles();
    void canvasWidthDownToZero_data();
    void canvasWidthDownToZero();
    void openDialogFiltersByFormFilter();

private:
    // Lives as long as the test object, so it answers the notice and every later box and file
    // dialog.
    harness::ModalAnswerer answerer;
    QWidget* main = nullptr;
    QTemporaryDir folder;
    // Set from inside the notice callback, that is, while the notice is still open.
    bool canvasTookDropsAtNotice = false;
    QStringList noticeButtons;
};

namespace {

// A button's text as a person reads it, without its keyboard mnemonic:
// "打开(&O)" reads "打开", "&Open" reads "Open".
QString shownText(QString text) {
    // The "(&X)" form is removed before any lone '&'; in the other order "打开(&O)" would become
    // "打开(O)".
    text.remove(QRegularExpression(u"\\(&.\\)"_qs));
    return text.remove(u'&');
}

}  // namespace

void MainWindowTest::initTestCase() {
    QVERIFY(folder.isValid());
    // Runs before the notice is confirmed. It records whether the canvas already accepts drops at
    // that moment and the shown text of each of the notice's buttons.
    answerer.onMessageBox = [this](QMessageBox* box) {
        QWidget* canvas = harness::widget(mainWindow::pictureCanvas);
        canvasTookDropsAtNotice = canvas && canvas->acceptDrops();
        for (QAbstractButton* button : box->buttons()) noticeButtons.append(shownText(button->text()));
    };
    QVERIFY(harness::startMainWindow(answerer));
    // Cleared so that later boxes, such as those in messageBoxStyles, add nothing to
    // noticeButtons.
    answerer.onMessageBox = nullptr;
    main = harness::window("mainWindow");
    QVERIFY(main);
    QVERIFY(main->isVisible());
}

// The program is ended with status 0 once every slot has run.
void MainWindowTest::cleanupTestCase() { host::EndProgram(0); }

void MainWindowTest::showsTheNoticeOnce() {
    // The short wait gives a second box time to appear before the count is checked.
    QTest::qWait(50);
    QCOMPARE(answerer.messageBoxes.size(), std::size_t{1});
    const harness::SeenMessageBox& notice = answerer.messageBoxes.front();
    QCOMPARE(notice.title, u"推荐"_qs);
    QCOMPARE(notice.text, u"推荐小图片，推荐内容简单图片，效果极佳"_qs);
    QCOMPARE(notice.icon, QMessageBox::NoIcon);
    QVERIFY(canvasTookDropsAtNotice);
    // Qt's own buttons speak the program's language, whatever the locale.
    QCOMPARE(noticeButtons, QStringList({u"确定"_qs}));
}

void MainWindowTest::controls_data() {
    // A host::Control column works only because harness.h declares it a metatype.
    QTest::addColumn<host::Control>("control");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    // These are class names as metaObject reports them; canvases and labels are expected to be
    // host::qt classes.
    const QString canvas = u"host::qt::CanvasWidget"_qs, button = u"QPushButton"_qs,
                  label = u"host::qt::TransparentLabel"_qs, edit = u"QLineEdit"_qs;
    // enabled defaults to true, and only the Stop row passes false.
    const auto row = [](const char* name, host::Control control, const QString& className, QRect place,
                        const QString& text, bool enabled = true) {
        QTest::newRow(name) << control << className << place << text << enabled;
    };
    using namespace mainWindow;
    // Places are widget geometries in window coordinates (x, y, width, height). Canvas rows carry
    // no text because text is compared only for buttons, labels and edits.
    row("pictureCanvas", pictureCanvas, canvas, {8, 8, 528, 408}, {});
    row("progressBar", progressBar, canvas, {8, 423, 528, 19}, {});
    row("openPictureButton", openPictureButton, button, {560, 16, 72, 32}, u"打开图片"_qs);
    row("editFreelyLabel", editFreelyLabel, label, {549, 87, 92, 24}, u"字可以随意编辑"_qs);
    row("oneCharacterLabel", oneCharacterLabel, label, {541, 111, 112, 24}, u"建议每个空用1个字"_qs);
    row("glyphBox1", glyphBox1, edit, {565, 142, 24, 24}, u"一"_qs);
    row("glyphBox2", glyphBox2, edit, {598, 142, 24, 24}, u"生"_qs);
    row("glyphBox3", glyphBox3, edit, {565, 173, 24, 24}, u"一"_qs);
    row("glyphBox4", glyphBox4, edit, {599, 173, 24, 24}, u"世"_qs);
    // The form text uses CR LF, as the encoding test's blankFillerBox row shows, but the label is
    // expected to hold a single "\n".
    row("fillerBoxLabel", fillerBoxLabel, label, {544, 216, 64, 27}, u"空白填充框\n默认有数据"_qs);
    row("glyphBox5", glyphBox5, edit, {611, 216, 24, 24}, QString(QChar(0x3000)));
    row("statusLabel", statusLabel, label, {557, 280, 72, 64}, u"准备完毕..."_qs);
    row("startButton", startButton, button, {567, 373, 64, 32}, u"开始"_qs);
    row("stopButton", stopButton, button, {568, 408, 64, 32}, u"停止"_qs, false);
}

void MainWindowTest::controls() {
    QFETCH(host::Control, control);
    QFETCH(QString, className);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    QWidget* widget = harness::widget(control);
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->geometry(), place);
    QVERIFY(widget->isVisible());
    QCOMPARE(widget->isEnabled(), enabled);
    // At most one of these casts succeeds, and for canvases none does.
    if (auto* button = qobject_cast<QPushButton*>(widget)) QCOMPARE(button->text(), text);
    if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) QCOMPARE(edit->text(), text);
}

void MainWindowTest::dialogAndDropTargetHaveNoFace() {
    // openDialog and pictureDropTarget have no widget, yet openDialog still counts as created.
    QVERIFY(!harness::widget(mainWindow::openDialog));
    QVERIFY(!harness::widget(mainWindow::pictureDropTarget));
    QVERIFY(host::IsCreated(mainWindow::openDialog));
    // Sixteen controls, fourteen of them with a face, and nothing else.
    QCOMPARE(main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 14);
    QCOMPARE(main->size(), QSize(650, 481));
    // The client size reported to the program must equal the Qt window's size.
    QCOMPARE(host::GetClientWidth(&form::mainWindow), 650);
    QCOMPARE(host::GetClientHeight(&form::mainWindow), 481);
    QCOMPARE(main->windowTitle(), u"Morvane"_qs);
}

void MainWindowTest::glyphBoxesHoldTheirGbkTexts() {
    // readText returns the edits' contents as GBK bytes, the same bytes as the roundTrip rows for
    // these characters.
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox1)), QByteArray("\xD2\xBB"));
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox2)), QByteArray("\xC9\xFA"));
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox3)), QByteArray("\xD2\xBB"));
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox4)), QByteArray("\xCA\xC0"));
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox5)), QByteArray("\xA1\xA1"));
    // Built from data(), so the QByteArray holds the constant's bytes up to its first NUL.
    QCOMPARE(bytes(host::readText(mainWindow::statusLabel)), QByteArray(texts::statusReady.data()));
}

void MainWindowTest::labelsFitTheirBoxes_data() {
    QTest::addColumn<host::Control>("control");
    QTest::addColumn<QByteArray>("text");  // empty: the form's own
    QTest::addColumn<int>("lines");
    using namespace mainWindow;
    QTest::newRow("editFreelyLabel") << editFreelyLabel << QByteArray() << 1;
    QTest::newRow("oneCharacterLabel") << oneCharacterLabel << QByteArray() << 1;
    QTest::newRow("fillerBoxLabel, two lines") << fillerBoxLabel << QByteArray() << 2;
    // A line count of 0 leaves the count unchecked; the status texts only have to fit.
    QTest::newRow("status: grey pass") << statusLabel << QByteArray(texts::statusGreyPass.data()) << 0;
    QTest::newRow("status: character pass") << statusLabel << QByteArray(texts::statusCharacterPass.data()) << 0;
    QTest::newRow("status: failed") << statusLabel << QByteArray(texts::statusFailed.data()) << 0;
    QTest::newRow("status: ready") << statusLabel << QByteArray(texts::statusReady.data()) << 0;
}

void MainWindowTest::labelsFitTheirBoxes() {
    QFETCH(host::Control, control);
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    auto* label = harness::widget<QLabel>(control);
    QVERIFY(label);
    // Written to statusLabel whatever the row's control is; only the status rows carry a text.
    if (!text.isEmpty()) host::writeText(mainWindow::statusLabel, harness::text(text));

    // What the label draws, wrapped as it wraps it, fits its form box in a
    // font that can still be read.
    const QFontMetrics metrics(label->font());
    // Given the label's own rect and word wrap, boundingRect measures the text wrapped at the
    // label's width, as the label draws it.
    const QRect needed = metrics.boundingRect(label->rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                              label->text());
    QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
             qPrintable(u"%1 needs %2 x %3"_qs.arg(label->text()).arg(needed.width()).arg(needed.height())));
    // A fit reached by shrinking the font below 10 pixels does not count.
    QVERIFY(QFontInfo(label->font()).pixelSize() >= 10);
    // Integer division: two lines give a height of twice lineSpacing, so 2.
    if (lines > 0) QCOMPARE(needed.height() / metrics.lineSpacing(), lines);
    // A label must not fill its background, so the window shows through it.
    QVERIFY(!label->autoFillBackground());

    // Puts the ready text back for later rows and slots.
    host::writeText(mainWindow::statusLabel, host::Text(texts::statusReady));
}

void MainWindowTest::disabledButtonRaisesNoClick() {
    auto* stop = harness::widget<QPushButton>(mainWindow::stopButton);
    QVERIFY(stop && !stop->isEnabled());
    QVERIFY(host::readDisabled(mainWindow::stopButton));
    // stopRequested is reset so it counts only the clicks made here.
    stopRequested = 0;
    // While the button is disabled, a click must not reach the program.
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(stopRequested, 0);

    // Once enabled through the host, the Qt widget is enabled too, and one click counts exactly
    // once.
    host::writeDisabled(mainWindow::stopButton, false);
    QVERIFY(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(stopRequested, 1);

    // Both the disabled state and the counter are put back for later slots.
    host::writeDisabled(mainWindow::stopButton, true);
    stopRequested = 0;
}

void MainWindowTest::windowHandlesNameWidgets() {
    // Controls with a widget get nonzero handles that differ from one another; faceless controls
    // get 0.
    const std::int32_t canvas = host::GetWindowHandle(mainWindow::pictureCanvas);
    QVERIFY(canvas != 0);
    QVERIFY(host::GetWindowHandle(mainWindow::progressBar) != canvas);
    QVERIFY(host::GetWindowHandle(mainWindow::progressBar) != 0);
    QCOMPARE(host::GetWindowHandle(mainWindow::openDialog), 0);
    QCOMPARE(host::GetWindowHandle(mainWindow::pictureDropTarget), 0);
}

void MainWindowTest::glyphBoxKeepsCharactersOutsideGbk() {
    auto* box = harness::widget<QLineEdit>(mainWindow::glyphBox2);
    QVERIFY(box);
    // As an input method commits them: U+20000 and an emoji, neither in GBK.
    box->selectAll();
    // selectAll then insert replaces the contents the way an input method commit does.
    box->insert(QString::fromUcs4(U"\U00020000\U0001F600"));
    // Each character is expected as its four-byte GB18030 sequence, the same bytes as the
    // roundTrip rows.
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox2)), QByteArray("\x95\x32\x82\x36\x94\x39\xFC\x36"));
    // Read again without a change: the same bytes.
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox2)), QByteArray("\x95\x32\x82\x36\x94\x39\xFC\x36"));

    // Puts back the form's character and checks that both the widget and readText follow.
    host::writeText(mainWindow::glyphBox2, host::Text(texts::glyphSheng));
    QCOMPARE(box->text(), u"生"_qs);
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox2)), QByteArray("\xC9\xFA"));
}

void MainWindowTest::dropOnCanvasLoadsFirstFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII name") << u"plain.bmp"_qs;
    QTest::newRow("Chinese name") << u"图片.bmp"_qs;
    QTest::newRow("name outside GBK") << QString::fromUcs4(U"\U0001F600\U00020000.bmp");
}

void MainWindowTest::dropOnCanvasLoadsFirstFile() {
    QFETCH(QString, name);
    // The first picture is 3 by 2 and green, the second 5 by 5 and red, so the size and pixel
    // checked below show which file loaded.
    const QString first = harness::writePicture(folder.path(), name, 3, 2, qRgb(10, 200, 30));
    const QString second = harness::writePicture(folder.path(), u"second.bmp"_qs, 5, 5, qRgb(250, 0, 0));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // The drop must produce a handle different from this one.
    const host::PictureHandle before = currentPicture;

    QVERIFY(harness::drop(main, {20, 20}, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QVERIFY(currentPicture != before);
    QCOMPARE(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 3);
    QCOMPARE(host::GetPictureHeight(mainWindow::pictureCanvas, currentPicture), 2);
    QCOMPARE(host::GetPixel(mainWindow::pictureCanvas, 0, 0), host::ComposeColour(10, 200, 30));
}

void MainWindowTest::dropElsewhereRaisesNothing_data() {
    QTest::addColumn<QPoint>("at");
    // Points in window coordinates that lie on other controls: (570, 150) is inside glyphBox1's
    // box {565, 142, 24, 24}.
    QTest::newRow("glyph box") << QPoint(570, 150);
    QTest::newRow("Start button") << QPoint(590, 390);
    // The progress bar is a canvas widget too, yet it must refuse the drop.
    QTest::newRow("progress bar") << QPoint(100, 430);
    QTest::newRow("status label") << QPoint(580, 300);
    // Below the Stop button, which ends at y 440, and right of the progress bar, which ends at x
    // 536.
    QTest::newRow("window background") << QPoint(600, 470);
}

void MainWindowTest::dropElsewhereRaisesNothing() {
    QFETCH(QPoint, at);
    const QString picture = harness::writePicture(folder.path(), u"elsewhere.bmp"_qs, 4, 4, qRgb(1, 2, 3));
    const host::PictureHandle before = currentPicture;
    const QByteArray glyph = bytes(host::readText(mainWindow::glyphBox1));
    // The drop must be refused, and neither the picture nor the first glyph box may change.
    QVERIFY(!harness::drop(main, at, {QUrl::fromLocalFile(picture)}));
    QCOMPARE(currentPicture, before);
    QCOMPARE(bytes(host::readText(mainWindow::glyphBox1)), glyph);
}

void MainWindowTest::dropOfNonFilesRaisesNothing() {
    const host::PictureHandle before = currentPicture;
    // A drop carrying only a non-file URL must be refused.
    QVERIFY(!harness::drop(main, {20, 20}, {QUrl(u"https://example.org/picture.bmp"_qs)}));
    QCOMPARE(currentPicture, before);
}

void MainWindowTest::dropKeepsOnlyLocalFiles() {
    const QString picture = harness::writePicture(folder.path(), u"local.bmp"_qs, 7, 1, qRgb(5, 6, 7));
    // The remote URL is skipped and the local file after it loads, shown by its width of 7.
    QVERIFY(harness::drop(main, {20, 20}, {QUrl(u"https://example.org/first.bmp"_qs), QUrl::fromLocalFile(picture)}));
    QCOMPARE(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 7);
}

void MainWindowTest::dropLeavesOutNamesWithLineBreaks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("decoy");  // the name a reader of the CR LF separated text would see
    QTest::newRow("CR LF") << u"crlf\r\nname.bmp"_qs << u"crlf"_qs;
    QTest::newRow("LF") << u"lf\nname.bmp"_qs << u"lf"_qs;
    QTest::newRow("CR") << u"cr\rname.bmp"_qs << u"cr"_qs;
}

void MainWindowTest::dropLeavesOutNamesWithLineBreaks() {
    QFETCH(QString, name);
    QFETCH(QString, decoy);
    // Three files: the name containing a line break, a look-alike named as the text before the
    // break, and a file to drop after it.
    const QString odd = harness::writePicture(folder.path(), name, 3, 3, qRgb(200, 0, 0));
    const QString lookalike = harness::writePicture(folder.path(), decoy, 4, 4, qRgb(0, 200, 0));
    const QString next = harness::writePicture(folder.path(), u"after-"_qs + decoy + u".bmp"_qs, 6, 1, qRgb(0, 0, 200));
    QVERIFY(!odd.isEmpty() && !lookalike.isEmpty() && !next.isEmpty());
    const host::PictureHandle before = currentPicture;

    // Alone, the file is left out and the drop raises nothing: neither the
    // file nor its look-alike loads.
    const bool taken = harness::drop(main, {20, 20}, {QUrl::fromLocalFile(odd)});
    // Checked before the plain comparison, so loading the 4-pixel look-alike gives its own
    // message.
    QVERIFY2(currentPicture == before || host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture) != 4,
             "the look-alike was loaded");
    QCOMPARE(currentPicture, before);
    QVERIFY(!taken);

    // First of two, the drop acts as if only the second had been dropped.
    QVERIFY(harness::drop(main, {20, 20}, {QUrl::fromLocalFile(odd), QUrl::fromLocalFile(next)}));
    QCOMPARE(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 6);
    QCOMPARE(host::GetPixel(mainWindow::pictureCanvas, 0, 0), host::ComposeColour(0, 0, 200));
}

void MainWindowTest::messageBoxStyles_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QMessageBox::Icon>("icon");
    // Rows pair each style number with the icon the box is expected to show.
    QTest::newRow("0 plain") << 0 << QMessageBox::NoIcon;
    QTest::newRow("16 error") << 16 << QMessageBox::Critical;
    QTest::newRow("64 information") << 64 << QMessageBox::Information;
}

void MainWindowTest::messageBoxStyles() {
    QFETCH(int, style);
    QFETCH(QMessageBox::Icon, icon);
    // Cleared so the count covers only this call's box.
    answerer.messageBoxes.clear();
    // The check right after the call expects the box already recorded and answered. The text is
    // expected with CR LF turned into "\n" and the markup kept as written.
    host::ShowMessageBox("\xB4\xA6\xC0\xED\xB3\xC9\xB9\xA6\xA3\xA1\r\n<b>2</b>", style, "\xCC\xE1\xCA\xBE");
    QCOMPARE(answerer.messageBoxes.size(), std::size_t{1});
    QCOMPARE(answerer.messageBoxes.front().icon, icon);
    QCOMPARE(answerer.messageBoxes.front().title, u"提示"_qs);
    QCOMPARE(answerer.messageBoxes.front().text, u"处理成功！\n<b>2</b>"_qs);
}

void MainWindowTest::canvasWidthDownToZero_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("kept");
    // A negative width is expected to be kept as 0, not as its value.
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-7") << -7 << 0;
}

void MainWindowTest::canvasWidthDownToZero() {
    QFETCH(int, width);
    QFETCH(int, kept);
    QWidget* bar = harness::widget(mainWindow::progressBar);
    host::writeWidth(mainWindow::progressBar, width);
    QCOMPARE(host::readWidth(mainWindow::progressBar), kept);
    QCOMPARE(bar->width(), kept);
    // Painting and reading a pixel at widths 1, 0 and 0 (from -7) must not fail.
    host::PaintRectangle(mainWindow::progressBar, 0, 0, 1, host::readHeight(mainWindow::progressBar), 1, 0xFF0090, 0xFF0000);
    (void)host::GetPixel(mainWindow::progressBar, 0, 0);
    // The wait lets the paint events run at that width.
    QTest::qWait(20);  // painted at that width without failing

    // Restores the form width, and with it the form geometry checked in controls_data.
    host::writeWidth(mainWindow::progressBar, 528);
    QCOMPARE(bar->geometry(), QRect(8, 423, 528, 19));
}

void MainWindowTest::openDialogFiltersByFormFilter() {
    // A separate folder, so pictures written by other slots do not show up in the list.
    QDir pictures(folder.filePath(u"dialog"_qs));
    QVERIFY(pictures.mkpath(u"."_qs));
    // The same extension in two cases, a text file and a name without extension; only the two jpg
    // files and the bmp should be listed, so the filter must match extensions case-insensitively.
    for (const QString& name : {u"photo.jpg"_qs, u"PHOTO.JPG"_qs, u"notes.txt"_qs, u"noextension"_qs})
        QVERIFY(QFile(pictures.filePath(name)).open(QIODevice::WriteOnly));
    const QString picture = harness::writePicture(pictures.path(), u"shown.Bmp"_qs, 2, 3, qRgb(0, 0, 255));

    QString title;
    QString openButton;
    QStringList entries;
    QStringList listed;
    // The closure inspects the dialog while it is open; the click below returns only after the
    // dialog closes.
    answerer.answerFileDialog([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_qs))
            if (QAbstractButton* open = buttons->button(QDialogButtonBox::Open)) openButton = shownText(open->text());
        if (auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_qs))
            for (int i = 0; i < types->count(); ++i) entries.append(types->itemText(i));
        dialog->setDirectory(pictures.path());
        auto* view = dialog->findChild<QListView*>(u"listView"_qs);
        auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
        if (model) {
            // The model fills in the background; give a stray row time to show.
            (void)QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) >= 3; }, 5000);
            QTest::qWait(200);
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                listed.append(model->fileName(model->index(row, 0, view->rootIndex())));
        }
        dialog->selectFile(picture);
        static_cast<QDialog*>(dialog)->accept();
    });
    // The click opens the file dialog, and the queued answer runs inside its event loop.
    QTest::mouseClick(harness::widget(mainWindow::openPictureButton), Qt::LeftButton);

    QVERIFY(!title.isEmpty());
    QCOMPARE(openButton, u"打开"_qs);
    // The form's "|"-separated filter is expected as two entries, one per description, each shown
    // without its pattern part.
    QCOMPARE(entries, QStringList({u"支持的图像文件(*.Jpg;*.Bmp;*.Gif;*.Tiff)"_qs, u"所有文件(*.*)"_qs}));
    listed.sort();
    QCOMPARE(listed, QStringList({u"PHOTO.JPG"_qs, u"photo.jpg"_qs, u"shown.Bmp"_qs}));
    // readFileName is expected to give the chosen path as UTF-8 bytes.
    QCOMPARE(bytes(host::readFileName(mainWindow::openDialog)), picture.toUtf8());
    QCOMPARE(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 2);
    // (1, 2) is the far corner of the 2 by 3 picture.
    QCOMPARE(host::GetPixel(mainWindow::pictureCanvas, 1, 2), host::ComposeColour(0, 0, 255));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
