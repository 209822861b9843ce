/*
 * Checks the Windows-1252 conversion helpers in both directions. It covers every one of the 256
 * bytes, a table of sample mappings, and '?' for text that has no byte. It compares the helpers
 * with the platform's windows-1252 decoder across the Basic Multilingual Plane. It also tests the
 * line splitting and joining that decode or encode whole texts with CR LF breaks.
 */
#include "TestRegistry.h"

#include "util/UWin1252.h"

#include <QStringDecoder>
#include <QHash>

class TestWin1252 : public QObject {
    Q_OBJECT

private slots:
    void allBytesRoundTrip()
    {
        // Each byte value appears once, zero included, so a decoder that stopped at a NUL byte
        // would fail the size check below.
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = FromWin1252(all);
        // One character per byte, so the bytes without an assigned character decode as well; the
        // mapping rows marked undefined show what they become.
        QCOMPARE(text.size(), 256);
        QCOMPARE(ToWin1252(text), all);
    }

    void mapping_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("zero") << 0x00 << 0x0000;
        QTest::newRow("A") << 0x41 << 0x0041;
        QTest::newRow("euro") << 0x80 << 0x20AC;
        // A byte with no assigned character decodes to the code point of the same number and
        // encodes back to that byte.
        QTest::newRow("undefined 81") << 0x81 << 0x0081;
        QTest::newRow("f hook") << 0x83 << 0x0192;
        QTest::newRow("undefined 8D") << 0x8D << 0x008D;
        QTest::newRow("undefined 8F") << 0x8F << 0x008F;
        QTest::newRow("undefined 90") << 0x90 << 0x0090;
        QTest::newRow("trade mark") << 0x99 << 0x2122;
        QTest::newRow("undefined 9D") << 0x9D << 0x009D;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("no-break space") << 0xA0 << 0x00A0;
        QTest::newRow("sharp s") << 0xDF << 0x00DF;
        QTest::newRow("y diaeresis") << 0xFF << 0x00FF;
    }
    void mapping()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        const char b = char(byte);
        // Each row is checked both ways, decoding the single byte and encoding the single
        // character.
        QCOMPARE(FromWin1252(QByteArrayView(&b, 1)), QString(QChar(unicode)));
        QCOMPARE(ToWin1252(QString(QChar(unicode))), QByteArray(1, b));
    }

    void unrepresentable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // U+0080 has no byte because 0x80 holds the euro sign, while U+0081 keeps byte 0x81
        // (mapping rows).
        QTest::newRow("C1 control without a byte") << QString(QChar(0x80)) << QByteArray("?");
        QTest::newRow("L stroke") << QStringLiteral("\u0141") << QByteArray("?");
        QTest::newRow("mixed") << QStringLiteral("a\u20ACb\u4E2Dc") << QByteArray("a\x80" "b?c");
        // A surrogate pair is one character and encodes to one '?', not two; a lone surrogate of
        // either kind gives its own '?'.
        QTest::newRow("outside the BMP: one ?") << QString::fromUcs4(U"x\U0001F600y") << QByteArray("x?y");
        QTest::newRow("stray high surrogate") << QString(QChar(0xD83D)) + 'z' << QByteArray("?z");
        QTest::newRow("stray low surrogate") << QString(QChar(0xDE00)) << QByteArray("?");
    }
    void unrepresentable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToWin1252(text), bytes);
    }

    // ICU, where Qt has it, is a second implementation of the same table. Its encoder adds
    // best-fit guesses and drops ignorable characters, so the encoder is checked against the
    // inverse of ICU's decoding table instead: exactly those characters have a byte.
    void matchesIcu()
    {
        QStringDecoder dec("windows-1252");
        if (!dec.isValid())
            QSKIP("no windows-1252 codec on this platform");
        // The inverse of ICU's decoding table. Its reaching 256 entries proves that every byte
        // decodes to a different single character.
        QHash<char16_t, char> byteOf;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString icu = dec(QByteArrayView(&c, 1));
            // The decoder must agree with ICU byte by byte before the table is used to judge the
            // encoder.
            QCOMPARE(FromWin1252(QByteArrayView(&c, 1)), icu);
            byteOf.insert(icu[0].unicode(), c);
        }
        QCOMPARE(byteOf.size(), 256);
        for (int u = 0; u < 0x10000; ++u) {
            // Lone surrogates are no characters and have no entry; the unrepresentable rows cover
            // them.
            if (QChar::isSurrogate(char32_t(u)))
                continue;
            const auto it = byteOf.constFind(char16_t(u));
            const QByteArray expected(1, it == byteOf.cend() ? '?' : *it);
            QCOMPARE(ToWin1252(QString(QChar(char16_t(u)))), expected);
            // IsWin1252Char must hold exactly for the characters that have a byte, so it agrees
            // with the encoder's '?' choice.
            QCOMPARE(IsWin1252Char(char32_t(u)), it != byteOf.cend());
        }
    }

    void splitLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("no break") << QByteArray("a") << QStringList{"a"};
        // A final break adds no empty line, but a second break does. LF then CR is two breaks,
        // while CR then LF is one.
        QTest::newRow("final break") << QByteArray("a\r\n") << QStringList{"a"};
        QTest::newRow("final empty line") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
        QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("CR, LF, CR LF") << QByteArray("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("LF CR is two") << QByteArray("\n\r") << QStringList{"", ""};
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        // Each line is decoded as Windows-1252: 0x80 becomes the euro sign and 0xE4 becomes
        // U+00E4.
        QTest::newRow("8-bit") << QByteArray("\x80 \xE4\r\n") << QStringList{QStringLiteral("\u20AC \u00E4")};
    }
    void splitLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitLinesWin1252(bytes), lines);
    }

    void joinLines()
    {
        // Every line, the last one included, is followed by CR LF. So an empty list gives no
        // bytes, and a list holding one empty line gives only CR LF.
        QCOMPARE(JoinLinesWin1252({}), QByteArray());
        QCOMPARE(JoinLinesWin1252({""}), QByteArray("\r\n"));
        QCOMPARE(JoinLinesWin1252({QStringLiteral("\u20AC="), "", "b "}), QByteArray("\x80=\r\n\r\nb \r\n"));
    }
};

ZTEST_REGISTER(TestWin1252)
#include "tst_win1252.moc"
