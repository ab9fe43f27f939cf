// The one encoding boundary between the program's GBK texts and Qt: GBK
// characters keep their two bytes, characters GBK lacks survive as GB18030,
// and broken input costs only the bytes that are broken.
#include <QTest>

#include "harness.h"
#include "host/qt/encoding.h"
#include "resources/texts.h"

using host::qt::fromGbk;
using host::qt::toGbk;

// Each _data method fills the rows that QtTest feeds to the slot of the same name without the
// suffix, matched by column name. All checks go through the pair fromGbk and toGbk, with
// harness::text and harness::bytes moving bytes between QByteArray and host::Text.
class EncodingTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void brokenBytesCostOnlyThemselves_data();
    void brokenBytesCostOnlyThemselves();
    void loneSurrogateBecomesReplacement();
    void programTextsSayWhatTheyShould_data();
    void programTextsSayWhatTheyShould();
};

// Each row pairs host bytes with the Qt text they must decode to and encode back from. The
// four-byte rows are characters that two-byte GBK lacks, expected as GB18030 sequences, so they
// round-trip instead of turning into a replacement.
void EncodingTest::roundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Empty bytes and an empty string must map to each other in both directions.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("Morvane 1.0") << u"Morvane 1.0"_qs;
    QTest::newRow("yi") << QByteArray("\xD2\xBB") << u"一"_qs;
    QTest::newRow("sheng") << QByteArray("\xC9\xFA") << u"生"_qs;
    QTest::newRow("shi") << QByteArray("\xCA\xC0") << u"世"_qs;
    QTest::newRow("ideographic space") << QByteArray("\xA1\xA1") << QString(QChar(0x3000));
    QTest::newRow("full-width comma") << QByteArray("\xA3\xAC") << u"，"_qs;
    // CR LF pairs pass through unchanged both ways, so this boundary does not normalise line
    // breaks.
    QTest::newRow("line breaks") << QByteArray("\xD2\xBB\r\n\xC9\xFA\r\n") << u"一\r\n生\r\n"_qs;
    QTest::newRow("U+20000, outside GBK") << QByteArray("\x95\x32\x82\x36") << QString::fromUcs4(U"\U00020000");
    QTest::newRow("emoji, outside GBK") << QByteArray("\x94\x39\xFC\x36") << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("Latin with accent") << QByteArray("\xA8\xA6") << u"é"_qs;
    QTest::newRow("no-break space, outside GBK") << QByteArray("\x81\x30\x84\x32") << QString(QChar(0xA0));
}

// One row checks both directions: the bytes decode to the text, and the text encodes back to
// exactly those bytes.
void EncodingTest::roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromGbk(harness::text(bytes)), text);
    QCOMPARE(harness::bytes(toGbk(text)), bytes);
}

// The program keeps its texts as GBK bytes; each must still read as the text
// that its users see.
void EncodingTest::programTextsSayWhatTheyShould_data() {
    QTest::addColumn<QString>("bytes");  // hex, so that a mismatch shows which byte
    QTest::addColumn<QString>("text");
    // The helper builds the QByteArray from data() and size() rather than from a NUL-terminated
    // pointer, then spaces the hex, so the stored constant is shown byte for byte.
    const auto row = [](const char* name, std::string_view bytes, QString text) {
        QTest::newRow(name) << QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex(' '))
                            << text;
    };
    row("caption", texts::caption, u"Morvane"_qs);
    row("openPicture", texts::openPicture, u"打开图片"_qs);
    row("editFreely", texts::editFreely, u"字可以随意编辑"_qs);
    row("oneCharacterPerBox", texts::oneCharacterPerBox, u"建议每个空用1个字"_qs);
    row("glyphYi", texts::glyphYi, u"一"_qs);
    row("glyphSheng", texts::glyphSheng, u"生"_qs);
    row("glyphShi", texts::glyphShi, u"世"_qs);
    row("ideographicSpace", texts::ideographicSpace, u"\u3000"_qs);
    row("blankFillerBox", texts::blankFillerBox, u"空白填充框\r\n默认有数据"_qs);
    row("pictureFilter", texts::pictureFilter,
        u"支持的图像文件(*.Jpg;*.Bmp;*.Gif;*.Tiff)|*.Jpg;*.Bmp;*.Gif;*.Tiff|所有文件(*.*)|*.*"_qs);
    row("start", texts::start, u"开始"_qs);
    row("stop", texts::stop, u"停止"_qs);
    row("recommendation", texts::recommendation, u"推荐小图片，推荐内容简单图片，效果极佳"_qs);
    row("recommendationTitle", texts::recommendationTitle, u"推荐"_qs);
    row("statusGreyPass", texts::statusGreyPass, u"正在处理灰度..."_qs);
    row("statusCharacterPass", texts::statusCharacterPass, u"正在转换成文本..."_qs);
    row("statusFailed", texts::statusFailed, u"处理出错..."_qs);
    row("statusReady", texts::statusReady, u"准备完毕..."_qs);
    row("success", texts::success, u"处理成功！"_qs);
    row("successTitle", texts::successTitle, u"提示"_qs);
    row("saveToFile", texts::saveToFile, u"保存到文件"_qs);
    row("saveTo", texts::saveTo, u"保存到"_qs);
    row("textFilter", texts::textFilter, u"文本文件(*.TXT)|*.TXT|所有文件(*.*)|*.*"_qs);
    row("textExtension", texts::textExtension, u"Txt"_qs);
    row("saveFailed", texts::saveFailed, u"保存失败，无法写入文件："_qs);
    row("errorTitle", texts::errorTitle, u"错误"_qs);
}

void EncodingTest::programTextsSayWhatTheyShould() {
    QFETCH(QString, bytes);
    QFETCH(QString, text);
    // The expected text is encoded and its hex compared with the stored constant's hex, so a
    // failure prints both byte lists side by side.
    QCOMPARE(bytes, QString::fromLatin1(harness::bytes(toGbk(text)).toHex(' ')));
}

void EncodingTest::brokenBytesCostOnlyThemselves_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A lead byte left without its trail byte costs one U+FFFD, and the 'a' before it survives.
    QTest::newRow("lead byte at the end") << QByteArray("a\xD2") << u"a\uFFFD"_qs;
    // The literal is split as "a\xFF" "b" so that b is not read as part of the hex escape.
    QTest::newRow("0xFF in the middle") << QByteArray("a\xFF" "b") << u"a\uFFFDb"_qs;
    // A bad byte right before a valid pair must not swallow that pair: decoding resumes at the
    // next byte.
    QTest::newRow("good after bad") << QByteArray("\xFF\xD2\xBB") << u"\uFFFD一"_qs;
}

void EncodingTest::brokenBytesCostOnlyThemselves() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromGbk(harness::text(bytes)), text);
}

void EncodingTest::loneSurrogateBecomesReplacement() {
    // A lone high surrogate cannot be encoded; it is expected back as U+FFFD, with its neighbours
    // kept.
    const QString text = u"a"_qs + QChar(0xD800) + u"b"_qs;
    QCOMPARE(fromGbk(toGbk(text)), u"a\uFFFDb"_qs);
}

// No QApplication is created here, so these conversions are expected to work without one.
QTEST_APPLESS_MAIN(EncodingTest)
#include "encoding_test.moc"
