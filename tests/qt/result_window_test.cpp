// The result window on Qt: loaded and shown again on request, its text box
// fitted on resize from the event pump (never inside LoadWindow), the wheel
// turned into whole notches with the key state, font sizes kept as written,
// texts that come back byte for byte, CR LF included, and Tab and Shift+Tab
// that move out of the text box.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "harness.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

using harness::bytes;

class ResultWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void resizeReachesProgramAtNextDispatch();
    void resizeFitsTextBox_data();
    void resizeFitsTextBox();
    void closedWindowComesBack();
    void modalLoadWaitsUntilClosed();
    void ctrlWheelZoomsByNotches();
    void otherKeyStatesDoNotZoom_data();
    void otherKeyStatesDoNotZoom();
    void halfNotchesAddUp();
    void ctrlWheelNeitherScrollsNorZoomsTheBox();
    void fontSizeKeptAsWritten_data();
    void fontSizeKeptAsWritten();
    void textReadBackAsWritten_data();
    void textReadBackAsWritten();
    void editedLineBreaksComeBackAsCrLf();
    void editedCharactersOutsideGbkSurvive();
    void tabKeysLeaveTheBoxAndTheText_data();
    void tabKeysLeaveTheBoxAndTheText();
    void fullSizeResultRoundTrips();

private:
    void wheel(int angle, Qt::KeyboardModifiers modifiers);

    harness::ModalAnswerer answerer;
    QWidget* result = nullptr;
    QPlainTextEdit* box = nullptr;
};

void ResultWindowTest::initTestCase() { QVERIFY(harness::startMainWindow(answerer)); }

void ResultWindowTest::cleanupTestCase() { host::EndProgram(0); }

// Must run first: it is the only slot that loads the window and sets result and box, and every
// later slot uses both without checking for null.
void ResultWindowTest::resizeReachesProgramAtNextDispatch() {
    QVERIFY(!host::IsCreated(resultWindow::resultText));
    host::LoadWindow(&form::resultWindow, false);
    result = harness::window("resultWindow");
    QVERIFY(result && result->isVisible());
    box = harness::widget<QPlainTextEdit>(resultWindow::resultText);
    QVERIFY(box);
    QVERIFY(host::IsCreated(resultWindow::resultText));
    // The form's own size; later slots resize back to it and expect the same box place, 5, 50, 604
    // x 325.
    QCOMPARE(result->size(), QSize(654, 395));

    // Shown, but the program has not heard of the size yet.
    QCOMPARE(box->geometry(), QRect(6, 32, 642, 336));
    // QTRY_COMPARE spins the event loop until the place matches, so the fit arrives from the event
    // pump after LoadWindow has returned, while the QCOMPARE above proves it had not happened
    // inside LoadWindow.
    QTRY_COMPARE(box->geometry(), QRect(5, 50, 604, 325));
    QCOMPARE(host::readFontSize(resultWindow::resultText), 9);
    QCOMPARE(box->font().pointSize(), 9);
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(box->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::white));
}

// The box keeps a left margin of 5 and a top margin of 50, and its size is the client size less 50
// across and 70 down, never below zero: 700 x 500 gives 650 x 430, and 20 x 30 would give -30 x
// -40, so it gets 0 x 0.
void ResultWindowTest::resizeFitsTextBox_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("place");
    QTest::newRow("700 x 500") << QSize(700, 500) << QRect(5, 50, 650, 430);
    QTest::newRow("exactly the margins") << QSize(50, 70) << QRect(5, 50, 0, 0);
    QTest::newRow("below the margins") << QSize(20, 30) << QRect(5, 50, 0, 0);
    QTest::newRow("form size") << QSize(654, 395) << QRect(5, 50, 604, 325);
}

void ResultWindowTest::resizeFitsTextBox() {
    QFETCH(QSize, client);
    QFETCH(QRect, place);
    // Several resizes before the next dispatch reach the program as one.
    result->resize(client + QSize(30, 30));
    result->resize(client);
    QTRY_COMPARE(host::GetClientWidth(&form::resultWindow), client.width());
    QCOMPARE(host::GetClientHeight(&form::resultWindow), client.height());
    QTRY_COMPARE(box->geometry(), place);
    QCOMPARE(host::readWidth(resultWindow::resultText), place.width());
    QCOMPARE(host::readHeight(resultWindow::resultText), place.height());
}

// Closing only hides the window: its controls stay created, the written text survives, and the
// next load shows the same widget again.
void ResultWindowTest::closedWindowComesBack() {
    host::writeText(resultWindow::resultText, "kept");
    result->close();
    QVERIFY(!result->isVisible());
    QVERIFY(host::IsCreated(resultWindow::resultText));
    QVERIFY(host::IsCreated(mainWindow::pictureCanvas));

    host::LoadWindow(&form::resultWindow, false);
    QCOMPARE(harness::window("resultWindow"), result);
    QVERIFY(result->isVisible());
    QCOMPARE(bytes(host::readText(resultWindow::resultText)), QByteArray("kept"));
}

// The timer fires inside the wait that a modal LoadWindow runs; if LoadWindow returned at once,
// the timer would not yet have fired and visibleWhileWaiting would still be false.
void ResultWindowTest::modalLoadWaitsUntilClosed() {
    bool visibleWhileWaiting = false;
    QTimer::singleShot(30, result, [this, &visibleWhileWaiting] {
        visibleWhileWaiting = result->isVisible() && QApplication::activeModalWidget() == result;
        result->close();
    });
    host::LoadWindow(&form::resultWindow, true);
    QVERIFY(visibleWhileWaiting);
    QVERIFY(!result->isVisible());
    // After the modal wait the window must be non-modal again, so the load below returns at once.
    QCOMPARE(result->windowModality(), Qt::NonModal);

    host::LoadWindow(&form::resultWindow, false);
    QVERIFY(result->isVisible());
}

// Delivers a synthetic vertical wheel turn straight to the viewport, as the box's own wheel
// handling receives it; angle is in eighths of a degree, so 120 is one notch.
void ResultWindowTest::wheel(int angle, Qt::KeyboardModifiers modifiers) {
    QWidget* viewport = box->viewport();
    const QPointF at(20, 20);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// One point per whole notch: three notches up take 9 to 12, and three down bring it back.
void ResultWindowTest::ctrlWheelZoomsByNotches() {
    QCOMPARE(host::readFontSize(resultWindow::resultText), 9);
    wheel(3 * 120, Qt::ControlModifier);
    QCOMPARE(host::readFontSize(resultWindow::resultText), 12);
    QCOMPARE(box->font().pointSize(), 12);
    wheel(-3 * 120, Qt::ControlModifier);
    QCOMPARE(host::readFontSize(resultWindow::resultText), 9);
    QCOMPARE(box->font().pointSize(), 9);
}

void ResultWindowTest::otherKeyStatesDoNotZoom_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("0: none") << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("2: Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("3: Ctrl+Shift") << (Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("5: Ctrl+Alt") << (Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("9: Ctrl+Meta") << (Qt::ControlModifier | Qt::MetaModifier);
}

// One notch up and two down under each key state leave the size at 9, both in the program and in
// the box.
void ResultWindowTest::otherKeyStatesDoNotZoom() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    for (int angle : {120, -240}) {
        wheel(angle, modifiers);
        QCOMPARE(host::readFontSize(resultWindow::resultText), 9);
        QCOMPARE(box->font().pointSize(), 9);
    }
}

// Two half notches of 60 add up to one notch, 9 to 10. If the 40 left over were kept, adding -120
// would give -80, not a whole notch, and the size would stay 10; the expected 9 shows the -120
// counts on its own.
void ResultWindowTest::halfNotchesAddUp() {
    wheel(60, Qt::ControlModifier);
    QCOMPARE(host::readFontSize(resultWindow::resultText), 9);
    wheel(60, Qt::ControlModifier);
    QCOMPARE(host::readFontSize(resultWindow::resultText), 10);
    // A turn back starts afresh rather than paying off a remainder.
    wheel(40, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(host::readFontSize(resultWindow::resultText), 9);
}

// 300 lines are enough for a vertical scroll range; starting the bar at 100 lets movement in
// either direction show.
void ResultWindowTest::ctrlWheelNeitherScrollsNorZoomsTheBox() {
    host::Text lines;
    for (int i = 0; i < 300; ++i) lines += "line\r\n";
    host::writeText(resultWindow::resultText, lines);
    // Puts the window back at the form size, so the box place below is known whatever size the
    // earlier slots left.
    result->resize(654, 395);
    QTRY_COMPARE(box->geometry(), QRect(5, 50, 604, 325));
    QScrollBar* bar = box->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(100);

    wheel(-120, Qt::ControlModifier);
    QCOMPARE(bar->value(), 100);
    QCOMPARE(host::readFontSize(resultWindow::resultText), 8);
    QCOMPARE(box->font().pointSize(), 8);

    wheel(120, Qt::ControlModifier);
    QCOMPARE(bar->value(), 100);
    QCOMPARE(box->font().pointSize(), 9);

    // Any other key state scrolls as the box always does.
    wheel(-120, Qt::NoModifier);
    QVERIFY(bar->value() > 100);
    QCOMPARE(box->font().pointSize(), 9);
}

// The program reads back the written size unchanged, while the box draws it kept within 1 to 400:
// -5 and INT_MIN draw at 1, 100000 at 400.
void ResultWindowTest::fontSizeKeptAsWritten_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("drawn");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-5") << -5 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("72") << 72 << 72;
    QTest::newRow("100000") << 100000 << 400;
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min() << 1;
}

void ResultWindowTest::fontSizeKeptAsWritten() {
    QFETCH(int, size);
    QFETCH(int, drawn);
    // Gives the box text to paint at each size.
    host::writeText(resultWindow::resultText, "\xD2\xBB\xC9\xFA\r\n");
    host::writeFontSize(resultWindow::resultText, size);
    QCOMPARE(host::readFontSize(resultWindow::resultText), size);
    QCOMPARE(box->font().pointSize(), drawn);
    QTest::qWait(20);  // the box paints at that size without failing

    // Later slots expect size 9 in both the program and the box.
    host::writeFontSize(resultWindow::resultText, 9);
    QCOMPARE(box->font().pointSize(), 9);
}

// shown is what the box displays; the program must still return exactly the bytes written,
// whatever line breaks they hold.
void ResultWindowTest::textReadBackAsWritten_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("rows ended by CR LF") << QByteArray("\xD2\xBB\xC9\xFA\r\n\xCA\xC0\xA1\xA1\r\n")
                                         << u"一生\n世\u3000\n"_qs;
    QTest::newRow("lone LF") << QByteArray("a\nb") << u"a\nb"_qs;
    // A lone CR displays as a line break, the same as a lone LF, yet each comes back as written.
    QTest::newRow("lone CR") << QByteArray("a\rb") << u"a\nb"_qs;
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << u"a\n\nb"_qs;
    QTest::newRow("only line breaks") << QByteArray("\r\n\r\n") << u"\n\n"_qs;
    // A four-byte sequence that the box shows as the single code point U+20000.
    QTest::newRow("outside GBK") << QByteArray("\x95\x32\x82\x36\r\n") << QString::fromUcs4(U"\U00020000\n");
}

void ResultWindowTest::textReadBackAsWritten() {
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    host::writeText(resultWindow::resultText, harness::text(text));
    QCOMPARE(box->toPlainText(), shown);
    QCOMPARE(bytes(host::readText(resultWindow::resultText)), text);
}

// Once the box is edited, every line break comes back as CR LF, including the lone LF and lone CR
// that were written.
void ResultWindowTest::editedLineBreaksComeBackAsCrLf() {
    host::writeText(resultWindow::resultText, "ab\ncd\r");
    // Gives the box focus so the key clicks below reach it.
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "x");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "y");
    QCOMPARE(bytes(host::readText(resultWindow::resultText)), QByteArray("ab\r\ncd\r\nx\r\ny"));
}

// Expected bytes: the two written bytes, then eight more for the emoji and the no-break space that
// were inserted.
void ResultWindowTest::editedCharactersOutsideGbkSurvive() {
    host::writeText(resultWindow::resultText, "\xD2\xBB");
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(QString::fromUcs4(U"\U0001F600") + QChar(0xA0));
    QCOMPARE(bytes(host::readText(resultWindow::resultText)), QByteArray("\xD2\xBB\x94\x39\xFC\x36\x81\x30\x84\x32"));
}

void ResultWindowTest::tabKeysLeaveTheBoxAndTheText_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

// The window must be active for focus to move on Tab; an unchanged text read back proves no tab
// character was typed.
void ResultWindowTest::tabKeysLeaveTheBoxAndTheText() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const QByteArray text("\xD2\xBB\r\n\xC9\xFA\r\n");
    host::writeText(resultWindow::resultText, harness::text(text));
    result->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(result));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(bytes(host::readText(resultWindow::resultText)), text);
    // The window's only other control.
    QVERIFY(harness::widget<QPushButton>(resultWindow::saveButton)->hasFocus());
}

void ResultWindowTest::fullSizeResultRoundTrips() {
    // The largest result the picture canvas can give: 408 rows of 528 glyphs.
    host::Text row;
    // Each row holds 528 glyphs, alternating, then CR LF. 408 rows give 409 blocks, because the
    // last line break opens an empty block.
    for (int x = 0; x < 528; ++x) row += (x % 2 ? texts::glyphShi : texts::ideographicSpace);
    row += "\r\n";
    host::Text art;
    for (int y = 0; y < 408; ++y) art += row;
    host::writeText(resultWindow::resultText, art);
    QCOMPARE(box->blockCount(), 409);
    // The size check gives a short failure message before the full comparison of the large text.
    QCOMPARE(host::readText(resultWindow::resultText).size(), art.size());
    QVERIFY(host::readText(resultWindow::resultText) == art);
    // Lets the box paint the full text.
    QTest::qWait(20);
}

QTEST_MAIN(ResultWindowTest)
#include "result_window_test.moc"
