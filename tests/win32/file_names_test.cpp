// Texts and file names outside the code page, where the system lacks GB18030
// and the backend converts with GBK itself, as under Wine: a character GBK
// cannot hold becomes '?', never a look-alike, and a file name that does not
// convert exactly reaches no file, least of all the one its look-alike names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "harness.h"
#include "host/canvas.h"
#include "host/file_output.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"
#include "test_files.h"

namespace {

using harness::windowOf;

// The characters GBK lacks that Windows, left to choose, bends into plain
// ASCII: a soft hyphen, ¦, ª, ², ³, ¹, º, Ð, Ý, Þ, â, ð, ý, þ.
const std::wstring lookAlikes = L"\u00AD\u00A6\u00AA\u00B2\u00B3\u00B9\u00BA\u00D0\u00DD\u00DE\u00E2\u00F0\u00FD\u00FE";

constexpr host::Colour red = 0x0000FF;

class FileNamesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        answerer = new harness::ModalAnswerer;
        started = harness::startMainWindow(*answerer);
    }
    static void TearDownTestSuite() {
        host::EndProgram(0);
        delete answerer;
    }
    void SetUp() override { ASSERT_TRUE(started); }
    // A result window left open would take the clicks meant for the main one.
    void TearDown() override {
        if (const HWND result = harness::formOf(resultWindow::resultText)) SendMessageW(result, WM_CLOSE, 0, 0);
        harness::pump(20);
    }

    // GB18030 holds every character: there the look-alikes are exact.
    static bool withoutGb18030() { return host::win32::textCodePage() == 936; }

    // A picture on the canvas, so that a failed load shows as a blank one.
    void showSomePicture() {
        const std::wstring shown = harness::writePicture(folder.file(L"shown.bmp"), 7, 1, 0x00FF00);
        ASSERT_FALSE(shown.empty());
        harness::dropFiles(windowOf(mainWindow::pictureCanvas), {shown});
        ASSERT_EQ(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 7);
    }
    static void expectBlankCanvas() {
        EXPECT_EQ(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 0);
        EXPECT_EQ(host::GetPixel(mainWindow::pictureCanvas, 0, 0), 0xFFFFFF);
    }

    static inline harness::ModalAnswerer* answerer = nullptr;
    static inline bool started = false;
    harness::TemporaryFolder folder;
};

std::vector<std::wstring> filesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

TEST_F(FileNamesTest, CharactersGbkLacksBecomeQuestionMarks) {
    if (!withoutGb18030()) GTEST_SKIP() << "the system has GB18030";
    const HWND box = windowOf(mainWindow::glyphBox3);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    harness::type(lookAlikes);
    ASSERT_EQ(harness::textOf(box), lookAlikes);
    EXPECT_EQ(host::readText(mainWindow::glyphBox3), host::Text(lookAlikes.size(), '?'));
    host::writeText(mainWindow::glyphBox3, host::Text(texts::glyphYi));

    // Every character of the Basic Multilingual Plane either comes back as
    // itself or reads '?'.
    std::string bent;
    for (wchar_t c = 1; c != 0; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::wstring one(1, c);
        const host::Text converted = harness::gbk(one);
        if (converted != "?" && harness::wide(converted) != one && bent.size() < 400)
            bent += testing::PrintToString(static_cast<unsigned>(c)) + " as " + testing::PrintToString(converted) + "; ";
    }
    EXPECT_EQ(bent, "");
}

TEST_F(FileNamesTest, SaveToANameOutsideGbkFailsAndTouchesNothing) {
    if (!withoutGb18030()) GTEST_SKIP() << "the system has GB18030";
    const std::wstring plain = folder.file(L"Paques.txt");
    ASSERT_TRUE(put(plain, "old"));
    host::LoadWindow(&form::resultWindow, false);
    host::writeText(resultWindow::resultText, "new\r\n");

    answerer->messageBoxes.clear();
    answerer->chooseFile(folder.file(L"P\u00E2ques.txt"));
    harness::click(windowOf(resultWindow::saveButton));
    const bool complained = harness::waitFor([] { return !answerer->messageBoxes.empty(); });
    EXPECT_EQ(contents(plain), "old");
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::wstring>{L"Paques.txt"});

    // The save's own error, naming the file as well as GBK can.
    ASSERT_TRUE(complained);
    EXPECT_EQ(answerer->messageBoxes.front().icon, 16);
    EXPECT_EQ(answerer->messageBoxes.front().text, harness::wide(host::Text(texts::saveFailed)) + folder.file(L"P?ques.txt"));
}

TEST_F(FileNamesTest, OpeningANameOutsideGbkLeavesTheCanvasBlank) {
    if (!withoutGb18030()) GTEST_SKIP() << "the system has GB18030";
    ASSERT_FALSE(harness::writePicture(folder.file(L"Paques.png"), 3, 2, red).empty());
    ASSERT_FALSE(harness::writePicture(folder.file(L"P\u00E2ques.png"), 5, 5, red).empty());
    showSomePicture();
    const host::PictureHandle before = currentPicture;

    answerer->chooseFile(folder.file(L"P\u00E2ques.png"));
    harness::click(windowOf(mainWindow::openPictureButton));
    ASSERT_TRUE(harness::waitFor([&] { return answerer->pendingAnswers() == 0 && currentPicture != before; }));
    expectBlankCanvas();
}

TEST_F(FileNamesTest, DroppingANameOutsideGbkLeavesTheCanvasBlank) {
    if (!withoutGb18030()) GTEST_SKIP() << "the system has GB18030";
    ASSERT_FALSE(harness::writePicture(folder.file(L"Paques.png"), 3, 2, red).empty());
    const std::wstring other = harness::writePicture(folder.file(L"other.bmp"), 4, 4, red);
    ASSERT_FALSE(other.empty());
    showSomePicture();
    // Only the first name of a drop is loaded.
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {folder.file(L"P\u00E2ques.png"), other});
    expectBlankCanvas();
}

// With '?' for what the code page lacks, a UNC name whose server is one such
// character reads as the long-path prefix "\\?\" before a local name. A lone
// surrogate becomes '?' in GB18030 too.
TEST_F(FileNamesTest, ServerNamesReadingAsTheLongPathPrefixNameNoFile) {
    const std::wstring text = folder.file(L"Paques.txt");
    const std::wstring picture = harness::writePicture(folder.file(L"Paques.png"), 3, 2, red);
    ASSERT_TRUE(put(text, "old"));
    ASSERT_FALSE(picture.empty());
    std::vector<std::wstring> servers = {L"\xD800", L"\xDC00"};
    if (withoutGb18030()) servers.push_back(L"\u00FD");
    for (const std::wstring& server : servers) {
        SCOPED_TRACE(testing::Message() << "server U+" << std::hex << static_cast<unsigned>(server[0]));
        const std::uint8_t bytes[] = {'n', 'e', 'w'};
        EXPECT_FALSE(host::WriteBytesToFile(host::win32::fileNameToGbk(L"\\\\" + server + L"\\" + text), bytes));
        EXPECT_EQ(contents(text), "old");

        showSomePicture();
        harness::dropFiles(windowOf(mainWindow::pictureCanvas), {L"\\\\" + server + L"\\" + picture});
        expectBlankCanvas();
    }
    std::vector<std::wstring> files = filesIn(folder.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"Paques.png", L"Paques.txt", L"shown.bmp"}));
}

}  // namespace
