// Saving through the real save dialog and QSaveFile: exact bytes, nothing on
// cancel, a whole replacement on a second save, the default extension, a
// writable file saved where no temporary file can be made beside it, and
// failures (read-only file or folder, full disk) that say so, keep the old
// file and leave no temporary file behind.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "harness.h"
#include "host/dialogs.h"
#include "host/file_output.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

using harness::bytes;

namespace {

// On an open failure it returns a marker instead of empty data, so a missing file never matches an
// expected empty file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True only if the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Hidden and system entries are included so any temporary file left beside the target shows up;
// sorting by name keeps the lists comparable.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Three rows of the four default glyphs, as a run leaves them.
QByteArray defaultGlyphArt() {
    QByteArray art;
    // Each row is four two-byte glyphs plus CR LF, 10 bytes, so three rows make the 30 bytes
    // checked in savesTheBoxBytesExactly.
    for (int row = 0; row < 3; ++row) art += QByteArray("\xD2\xBB\xC9\xFA\xCA\xC0\xA1\xA1\r\n");
    return art;
}

const char* unprivilegedVariable = "MORVANE_TEST_UNPRIVILEGED";
const char* stickyFolderVariable = "MORVANE_TEST_STICKY_FOLDER";

}  // namespace

// Slots share one running program and one result window, loaded in initTestCase; init gives every
// function and data row its own empty folder under scratch.
class SaveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void savesTheBoxBytesExactly();
    void cancelWritesNothing();
    void secondSaveReplacesWholeFile();
    void nameWithoutExtensionGetsDefault();
    void emptyBoxSavesEmptyFile();
    void nonGbkNameIsKept();
    void unprivilegedSaves_data();
    void unprivilegedSaves();
    void fullDisk_data();
    void fullDisk();
    void unwritableTargetsFail_data();
    void unwritableTargetsFail();

private:
    void save(const QByteArray& text);
    void runAsNobody(QProcessEnvironment environment);
    // Only the dialog's question before replacing a file may have been asked.
    bool shownError() const;
    void checkFailedSave(const QString& folder, const QString& path, const QStringList& before,
                         const QByteArray& oldContents);

    harness::ModalAnswerer answerer;
    QPushButton* saveButton = nullptr;
    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir scratch;
    QString folder;
};

void SaveTest::initTestCase() {
    QVERIFY(scratch.isValid());
    QVERIFY(harness::startMainWindow(answerer));
    host::LoadWindow(&form::resultWindow, false);
    saveButton = harness::widget<QPushButton>(resultWindow::saveButton);
    QVERIFY(saveButton);
}

void SaveTest::init() {
    // The static counter numbers the folders 1, 2, 3 and so on, so files left by one row never
    // reach another.
    static int round = 0;
    folder = scratch.filePath(QString::number(++round));
    QVERIFY(QDir().mkpath(folder));
    // Each row then sees only the message boxes that row raised.
    answerer.messageBoxes.clear();
}

void SaveTest::cleanupTestCase() { host::EndProgram(0); }

// Writes the text into the box and presses Save; no prepared answer may be left over, which shows
// the dialog really ran and used it.
void SaveTest::save(const QByteArray& text) {
    host::writeText(resultWindow::resultText, harness::text(text));
    QTest::mouseClick(saveButton, Qt::LeftButton);
    QCOMPARE(answerer.pendingAnswers(), 0);
}

void SaveTest::savesTheBoxBytesExactly() {
    const QString path = folder + u"/art.txt"_qs;
    answerer.chooseFile(path);
    save(defaultGlyphArt());

    QCOMPARE(contents(path), defaultGlyphArt());
    QCOMPARE(contents(path).size(), 3 * (2 * 4 + 2));
    QCOMPARE(entries(folder), QStringList{u"art.txt"_qs});
    // The program records the chosen path as the dialog's file name.
    QCOMPARE(bytes(host::readFileName(resultWindow::saveDialog)), path.toUtf8());
    QVERIFY(answerer.messageBoxes.empty());
}

void SaveTest::cancelWritesNothing() {
    answerer.cancelFileDialog();
    // The dialog count proves the dialog was shown before it was cancelled.
    const int dialogs = answerer.fileDialogsSeen;
    save(defaultGlyphArt());
    QCOMPARE(answerer.fileDialogsSeen, dialogs + 1);
    QVERIFY(entries(folder).isEmpty());
    QVERIFY(answerer.messageBoxes.empty());
}

void SaveTest::secondSaveReplacesWholeFile() {
    const QString path = folder + u"/twice.txt"_qs;
    answerer.chooseFile(path);
    save(defaultGlyphArt());
    // A second name for the first file: where a temporary file can be made,
    // the file is replaced as a whole, never written over.
    const QString firstFile = folder + u"/first"_qs;
    // A hard link to the same file: writing over the file in place would change firstFile too,
    // while replacing it leaves firstFile with the old bytes.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(firstFile).constData()) == 0);
    // The dialog asks before replacing; the answerer confirms.
    answerer.chooseFile(path);
    save(QByteArray("\xD2\xBB\r\n"));

    QCOMPARE(contents(path), QByteArray("\xD2\xBB\r\n"));
    QCOMPARE(contents(firstFile), defaultGlyphArt());
    QCOMPARE(entries(folder), (QStringList{u"first"_qs, u"twice.txt"_qs}));
    // Exactly one message box, the dialog's question before replacing.
    QCOMPARE(answerer.messageBoxes.size(), std::size_t{1});
    QVERIFY(answerer.messageBoxes.front().text.contains(u"twice.txt"_qs));
}

void SaveTest::nameWithoutExtensionGetsDefault() {
    answerer.chooseFile(folder + u"/plain"_qs);
    save(defaultGlyphArt());
    // The default extension is appended with exactly this capitalisation.
    QCOMPARE(entries(folder), QStringList{u"plain.Txt"_qs});
    QCOMPARE(contents(folder + u"/plain.Txt"_qs), defaultGlyphArt());
}

// An empty box still saves: the old three bytes are cut to an empty file, and the file is not
// removed.
void SaveTest::emptyBoxSavesEmptyFile() {
    const QString path = folder + u"/empty.txt"_qs;
    QVERIFY(writeFile(path, "old"));
    answerer.chooseFile(path);
    save(QByteArray());
    QVERIFY(QFile::exists(path));
    QCOMPARE(contents(path), QByteArray());
}

void SaveTest::nonGbkNameIsKept() {
    const QString name = u"字符画"_qs + QString::fromUcs4(U"\U0001F600") + u".txt"_qs;
    answerer.chooseFile(folder + u'/' + name);
    save(defaultGlyphArt());
    QCOMPARE(entries(folder), QStringList{name});
}

// True when any message box seen so far had the critical icon.
bool SaveTest::shownError() const {
    return std::any_of(answerer.messageBoxes.begin(), answerer.messageBoxes.end(),
                       [](const harness::SeenMessageBox& box) { return box.icon == QMessageBox::Critical; });
}

void SaveTest::checkFailedSave(const QString& where, const QString& path, const QStringList& before,
                               const QByteArray& oldContents) {
    // An unchanged listing means nothing new and no temporary file was left; the old contents are
    // checked only when the file existed before.
    QCOMPARE(entries(where), before);
    if (before.contains(QFileInfo(path).fileName())) QCOMPARE(contents(path), oldContents);
    QVERIFY(!answerer.messageBoxes.empty());
    const harness::SeenMessageBox& error = answerer.messageBoxes.back();
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, u"错误"_qs);
    QCOMPARE(error.text, u"保存失败，无法写入文件："_qs + path);
}

void SaveTest::unprivilegedSaves_data() {
    QTest::addColumn<QString>("folderKind");  // read-only, writable, or sticky: root's world-writable folder
    QTest::addColumn<QByteArray>("oldContents");  // empty: no file there yet
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("saved");

    // The old text is 40 bytes three times, 120 bytes against the 30 bytes saved, so a write in
    // place must also cut off the old tail; the "old" row covers a file shorter than the new text.
    const QByteArray longer = QByteArray("old contents, longer than the new text; ").repeated(3);
    QTest::newRow("writable file in a read-only folder") << u"read-only"_qs << longer << true << true;
    QTest::newRow("shorter writable file in a read-only folder") << u"read-only"_qs << QByteArray("old") << true << true;
    QTest::newRow("read-only file in a read-only folder") << u"read-only"_qs << longer << false << false;
    QTest::newRow("new file in a read-only folder") << u"read-only"_qs << QByteArray() << true << false;
    QTest::newRow("read-only file in a writable folder") << u"writable"_qs << longer << false << false;
    // Root's file there may be written but not replaced by anyone else.
    QTest::newRow("root's writable file in a sticky folder") << u"sticky"_qs << longer << true << true;
}

// Root may write anywhere, so when the tests run as root each case runs again
// in a child process as nobody.
void SaveTest::unprivilegedSaves() {
    QFETCH(QString, folderKind);
    QFETCH(QByteArray, oldContents);
    QFETCH(bool, fileWritable);
    QFETCH(bool, saved);

    // A child that is still root after setpriv is marked by the variable and skips rather than
    // running itself again.
    if (::geteuid() == 0) {
        if (qEnvironmentVariableIsSet(unprivilegedVariable)) QSKIP("could not drop root privileges");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QTemporaryDir shared;
        // Root builds the sticky case: it opens the shared folder to others, makes a
        // world-writable sticky folder inside it, and leaves a root-owned file there that anyone
        // may write, then passes the folder's path on to the child.
        if (folderKind == u"sticky"_qs) {
            QVERIFY(shared.isValid());
            const QString sticky = shared.filePath(u"sticky"_qs);
            QVERIFY(QDir().mkpath(sticky));
            QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(sticky).constData(), 01777) == 0);
            QVERIFY(writeFile(sticky + u"/old.txt"_qs, oldContents));
            QVERIFY(::chmod(QFile::encodeName(sticky + u"/old.txt"_qs).constData(), 0666) == 0);
            environment.insert(QString::fromLatin1(stickyFolderVariable), sticky);
        }
        // shared lives until this function returns, after the child has finished.
        runAsNobody(environment);
        return;
    }

    // A run without root that was not started by root has no sticky folder and skips that row.
    const QString where = folderKind == u"sticky"_qs ? qEnvironmentVariable(stickyFolderVariable) : folder;
    if (where.isEmpty()) QSKIP("the sticky folder is made by root");
    const QString path = where + u"/old.txt"_qs;
    // In the sticky case the file was already written by root.
    if (folderKind != u"sticky"_qs && !oldContents.isEmpty()) {
        QVERIFY(writeFile(path, oldContents));
        QVERIFY(QFile::setPermissions(path, fileWritable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner));
    }
    // Owner read and search only: no new file, and so no temporary file, can be made in the
    // folder, nor any file renamed there.
    if (folderKind == u"read-only"_qs) QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QStringList before = entries(where);

    answerer.chooseFile(path);
    save(defaultGlyphArt());
    const QStringList after = entries(where);
    // Write access is restored before any comparison can fail, so the folder never stays locked
    // for the cleanup of scratch.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(after, before);
    if (saved) {
        QCOMPARE(contents(path), defaultGlyphArt());
        QVERIFY(!shownError());
    } else {
        checkFailedSave(where, path, before, oldContents);
    }
}

// Runs the current case again as nobody and passes on its outcome.
void SaveTest::runAsNobody(QProcessEnvironment environment) {
    // Starts this same test binary, naming only the current function and data row, so the child
    // runs just that case.
    QProcess child;
    environment.insert(QString::fromLatin1(unprivilegedVariable), u"1"_qs);
    // The child gets a temporary folder as home and no runtime folder, so it does not use root's.
    environment.insert(u"HOME"_qs, QDir::tempPath());
    environment.remove(u"XDG_RUNTIME_DIR"_qs);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString testCase =
        QString::fromLatin1(QTest::currentTestFunction()) + u':' + QString::fromUtf8(QTest::currentDataTag());
    // setpriv switches user and group to 65534 and clears the extra groups before the binary
    // starts.
    child.start(u"setpriv"_qs, {u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs,
                                 QCoreApplication::applicationFilePath(), testCase});
    if (!child.waitForStarted()) QSKIP("setpriv is not available to drop root privileges");
    // Waits at most two minutes, then kills the child so the run cannot hang.
    const bool finished = child.waitForFinished(120000);
    if (!finished) child.kill(), child.waitForFinished();
    const QByteArray output = child.readAll();
    QVERIFY2(finished, output.constData());
    // "Permission denied" with a nonzero exit and no FAIL! line means the child could not run the
    // test at all, not that the test failed.
    if (output.contains("Permission denied") && child.exitCode() != 0 && !output.contains("FAIL!"))
        QSKIP("the test program cannot run as nobody here");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // The child's PASS line for exactly this row is required, so a child that skipped or ran
    // nothing does not count as a pass.
    const QByteArray passed = "PASS   : SaveTest::" + QByteArray(QTest::currentTestFunction()) + '(' +
                              QByteArray(QTest::currentDataTag()) + ')';
    QVERIFY2(output.contains(passed), output.constData());
}

void SaveTest::fullDisk_data() {
    QTest::addColumn<QByteArray>("options");  // of the small file system
    QTest::addColumn<int>("textSize");
    QTest::addColumn<bool>("saved");
    // 256 KiB is far beyond the 16 KiB file system, while 3 KiB fits where the old file is.
    QTest::newRow("no room for the new text") << QByteArray("size=16k") << 256 * 1024 << false;
    // Its only inode left is the file's: no temporary file can be made beside it.
    QTest::newRow("no inode for a temporary file, no room for the new text")
        << QByteArray("size=16k,nr_inodes=2") << 256 * 1024 << false;
    QTest::newRow("no inode for a temporary file, room for the new text")
        << QByteArray("size=16k,nr_inodes=2") << 3 * 1024 << true;
}

void SaveTest::fullDisk() {
    QFETCH(QByteArray, options);
    QFETCH(int, textSize);
    QFETCH(bool, saved);

    // A small file system of its own, filled by the save.
    QVERIFY(QDir().mkpath(folder + u"/disk"_qs));
    // Mounting needs privileges; without them the row is skipped rather than failed.
    const QByteArray disk = QFile::encodeName(folder + u"/disk"_qs);
    if (::mount("tmpfs", disk.constData(), "tmpfs", 0, options.constData()) != 0)
        QSKIP("cannot mount a small tmpfs here (needs root in a namespace that allows mounts)");
    // The detached unmount runs however the function ends, even when a QVERIFY or QCOMPARE returns
    // early.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{disk};

    const QString where = folder + u"/disk"_qs;
    const QString path = where + u"/old.txt"_qs;
    QVERIFY(writeFile(path, "old contents"));
    const QStringList before = entries(where);

    QByteArray text;
    while (text.size() < textSize) text += defaultGlyphArt();
    answerer.chooseFile(path);
    save(text);
    if (saved) {
        QCOMPARE(entries(where), before);
        QCOMPARE(contents(path), text);
        QVERIFY(!shownError());
    } else {
        checkFailedSave(where, path, before, "old contents");
    }
}

// Each target can't be written: an existing folder, a file whose folder is missing, and an empty
// name.
void SaveTest::unwritableTargetsFail_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("a folder") << u"folder"_qs;
    QTest::newRow("in a missing folder") << u"missing/file.txt"_qs;
    QTest::newRow("empty name") << QString();
}

// Calls the write function directly, with no dialog; it must report failure for each target.
void SaveTest::unwritableTargetsFail() {
    QFETCH(QString, target);
    QVERIFY(QDir(folder).mkpath(u"folder"_qs));
    const QString path = target.isEmpty() ? QString() : folder + u'/' + target;
    const QByteArray data = "x";
    QVERIFY(!host::WriteBytesToFile(path.toStdString(), std::span(reinterpret_cast<const std::uint8_t*>(data.data()),
                                                                   static_cast<std::size_t>(data.size()))));
    // Nothing else may appear, and the folder used as a target must stay empty.
    QCOMPARE(entries(folder), QStringList{u"folder"_qs});
    QVERIFY(entries(folder + u"/folder"_qs).isEmpty());
}

QTEST_MAIN(SaveTest)
#include "save_test.moc"
