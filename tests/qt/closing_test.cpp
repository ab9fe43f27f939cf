// Closing the main window in the middle of a run: the run unwinds by itself
// as its controls report that they are gone, nothing more opens, the message
// loop ends and the program ends with status 0.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "harness.h"
#include "host/program.h"
#include "host/qt/form_state.h"
#include "host/windows.h"
#include "resources/forms.h"

class ClosingTest : public QObject {
    Q_OBJECT

private slots:
    void closingDuringRunEndsProgram();
};

void ClosingTest::closingDuringRunEndsProgram() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString picture = harness::writePicture(folder.path(), u"run.bmp"_qs, 60, 40, qRgb(90, 120, 200));
    QVERIFY(!picture.isEmpty());

    harness::ModalAnswerer answerer;
    QString statusWhenClosed;
    bool stopEnabledWhenClosed = false;
    bool started = false;

    // Steps taken from inside the program's own message loop.
    QTimer script;
    script.setInterval(20);
    QObject::connect(&script, &QTimer::timeout, [&] {
        QWidget* main = harness::window("mainWindow");
        if (started || !main || !main->isVisible() || QApplication::activeModalWidget() || answerer.messageBoxes.empty())
            return;
        started = true;
        harness::drop(main, {20, 20}, {QUrl::fromLocalFile(picture)});
        // Closes the window at the run's first event dispatch.
        QTimer::singleShot(0, [main, &statusWhenClosed, &stopEnabledWhenClosed] {
            statusWhenClosed = harness::widget<QLabel>(mainWindow::statusLabel)->text();
            stopEnabledWhenClosed = harness::widget(mainWindow::stopButton)->isEnabled();
            main->close();
        });
        QTest::mouseClick(harness::widget(mainWindow::startButton), Qt::LeftButton);
    });
    script.start();

    ProgramStart();

    QVERIFY(started);
    QCOMPARE(statusWhenClosed, u"正在处理灰度..."_qs);
    QVERIFY(stopEnabledWhenClosed);
    QCOMPARE(host::qt::exitStatus(), 0);
    // Only the start notice: the closed run showed nothing more.
    QCOMPARE(answerer.messageBoxes.size(), std::size_t{1});
    QVERIFY(!host::IsCreated(mainWindow::pictureCanvas));
    QVERIFY(!harness::window("mainWindow"));
    QVERIFY(!harness::window("resultWindow"));
}

QTEST_MAIN(ClosingTest)
#include "closing_test.moc"
