#include "support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace scripted;

namespace {

// A successful run on a 3 x 2 picture with the form's glyphs, then `then`.
// Palette levels 18 76 149 / 29 44 18 pick boxes 1 2 3 / 1 1 1.
std::vector<Action> afterASuccessfulRun(std::vector<Action> then) {
    palettePicture("p.bmp", 3, 2);
    std::vector<Action> actions{drop("p.bmp"), click(mainWindow::startButton),
                                call("result window open", [] { clearRecord(); })};
    for (Action& action : then) actions.push_back(std::move(action));
    return actions;
}

const host::Text runText = gbk("一生一\r\n一一一\r\n");

Action save() { return click(resultWindow::saveButton); }
Action editResult(const std::string& text) { return edit(resultWindow::resultText, gbk(text)); }

}  // namespace

using Save = WorldTest;

// H × (2W + 2) bytes: the box's bytes exactly, no byte-order mark, CR LF last.
TEST_F(Save, WritesExactlyTheBoxBytesAfterReadingTheTextBeforeTheName) {
    answerDialog(confirm("out.txt"));

    runProgram(afterASuccessfulRun({save()}));

    EXPECT_THAT(calls(), ElementsAre("ShowDialog(resultWindow.通用对话框1)", "readText(resultWindow.编辑框1)",
                                     "readFileName(resultWindow.通用对话框1)", R"(WriteBytesToFile("out.txt", 16 bytes))",
                                     "EndProgram(0)"));
    EXPECT_THAT(file("out.txt"), ::testing::Optional(ElementsAreArray(bytesOf(runText))));
    EXPECT_THAT(bytesOf(runText), ElementsAre(0xD2, 0xBB, 0xC9, 0xFA, 0xD2, 0xBB, 0x0D, 0x0A,  //
                                              0xD2, 0xBB, 0xD2, 0xBB, 0xD2, 0xBB, 0x0D, 0x0A));
}

TEST_F(Save, CancelWritesNothingAndShowsNothing) {
    answerDialog(cancel());

    runProgram(afterASuccessfulRun({save()}));

    EXPECT_THAT(calls(), ElementsAre("ShowDialog(resultWindow.通用对话框1)", "EndProgram(0)"));
}

// What the box holds at the click is saved, as the dialog names the file:
// an edit, an empty box, a second save that replaces a longer first one.
TEST_F(Save, SavesTheBoxAsItIsToTheNameAsGiven) {
    answerDialog(confirm("edited.txt"));
    answerDialog(confirm("empty"));
    answerDialog(confirm("twice.txt"));
    answerDialog(confirm("twice.txt"));

    runProgram(afterASuccessfulRun({editResult("改过的\r\n"), save(), editResult(""), save(), editResult("长长长长"),
                                    save(), editResult("短"), save()}));

    EXPECT_EQ(file("edited.txt"), bytesOf(gbk("改过的\r\n")));
    EXPECT_EQ(file("empty"), host::Bytes{});
    EXPECT_EQ(file("twice.txt"), bytesOf(gbk("短")));
    EXPECT_THAT(calls({"ShowMessageBox"}), ElementsAre());
}

// A save that fails says so, naming the file, and leaves the old file as it was.
TEST_F(Save, FailedWriteShowsAnErrorNamingTheFile) {
    putFile("locked.txt", {'o', 'l', 'd'});
    failWritesTo("locked.txt");
    answerDialog(confirm("locked.txt"));

    runProgram(afterASuccessfulRun({save()}));

    EXPECT_THAT(calls({"WriteBytesToFile", "ShowMessageBox"}),
                ElementsAre(R"(WriteBytesToFile("locked.txt", 16 bytes))",
                            R"(ShowMessageBox("保存失败，无法写入文件：locked.txt", 16, "错误"))"));
    EXPECT_EQ(file("locked.txt"), (host::Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(textOf(resultWindow::resultText), runText);
}

// A save clicked during a later run saves the earlier run's text: the new text
// reaches the box only when that run ends.
TEST_F(Save, DuringALaterRunSavesTheEarlierText) {
    answerDialog(confirm("mid.txt"));
    atDispatch(13, save());  // the second run's first dispatch, after the first run's 12

    runProgram(afterASuccessfulRun({editResult("旧"), click(mainWindow::startButton)}));

    EXPECT_EQ(file("mid.txt"), bytesOf(gbk("旧")));
    EXPECT_EQ(textOf(resultWindow::resultText), runText);
}
