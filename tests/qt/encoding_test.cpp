// The one encoding boundary between the program's GBK texts and Qt: GBK
// characters keep their two bytes, characters GBK lacks survive as GB18030,
// and broken input costs only the bytes that are broken.
#include <QTest>

#include "harness.h"
#include "host/qt/encoding.h"

using host::qt::fromGbk;
using host::qt::toGbk;

class EncodingTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void brokenBytesCostOnlyThemselves_data();
    void brokenBytesCostOnlyThemselves();
    void loneSurrogateBecomesReplacement();
};

void EncodingTest::roundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("Morvane 1.0") << u"Morvane 1.0"_qs;
    QTest::newRow("yi") << QByteArray("\xD2\xBB") << u"一"_qs;
    QTest::newRow("sheng") << QByteArray("\xC9\xFA") << u"生"_qs;
    QTest::newRow("shi") << QByteArray("\xCA\xC0") << u"世"_qs;
    QTest::newRow("ideographic space") << QByteArray("\xA1\xA1") << QString(QChar(0x3000));
    QTest::newRow("full-width comma") << QByteArray("\xA3\xAC") << u"，"_qs;
    QTest::newRow("line breaks") << QByteArray("\xD2\xBB\r\n\xC9\xFA\r\n") << u"一\r\n生\r\n"_qs;
    QTest::newRow("U+20000, outside GBK") << QByteArray("\x95\x32\x82\x36") << QString::fromUcs4(U"\U00020000");
    QTest::newRow("emoji, outside GBK") << QByteArray("\x94\x39\xFC\x36") << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("Latin with accent") << QByteArray("\xA8\xA6") << u"é"_qs;
    QTest::newRow("no-break space, outside GBK") << QByteArray("\x81\x30\x84\x32") << QString(QChar(0xA0));
}

void EncodingTest::roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromGbk(harness::text(bytes)), text);
    QCOMPARE(harness::bytes(toGbk(text)), bytes);
}

void EncodingTest::brokenBytesCostOnlyThemselves_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("lead byte at the end") << QByteArray("a\xD2") << u"a\uFFFD"_qs;
    QTest::newRow("0xFF in the middle") << QByteArray("a\xFF" "b") << u"a\uFFFDb"_qs;
    QTest::newRow("good after bad") << QByteArray("\xFF\xD2\xBB") << u"\uFFFD一"_qs;
}

void EncodingTest::brokenBytesCostOnlyThemselves() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromGbk(harness::text(bytes)), text);
}

void EncodingTest::loneSurrogateBecomesReplacement() {
    const QString text = u"a"_qs + QChar(0xD800) + u"b"_qs;
    QCOMPARE(fromGbk(toGbk(text)), u"a\uFFFDb"_qs);
}

QTEST_APPLESS_MAIN(EncodingTest)
#include "encoding_test.moc"
