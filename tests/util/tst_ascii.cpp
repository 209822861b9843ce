// The <CR> notation for control characters in texts the user types.
#include "TestRegistry.h"
#include "util/UAscii.h"

// Checks the two conversions between raw control characters and their bracketed names: CtrlToNames
// is expected to replace each code from 0 to 0x1F with a name such as <CR>, and NamesToCtrl to
// turn a known name back in any letter case. Each _data slot adds named rows, and the slot of the
// same name fetches one row per run. The last slot checks that all 32 codes survive the trip there
// and back.
class TestAscii : public QObject {
    Q_OBJECT
private slots:
    void ctrlToNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("names");
        QTest::newRow("CR LF") << "\r\n" << "<CR><LF>";
        QTest::newRow("blank stays") << "a b" << "a b";
        QTest::newRow("NUL and US") << QString(QChar(0)) + QChar(31) << "<NUL><US>";
        // DEL (0x7F) lies above 0x1F, so it is expected to pass through unchanged rather than gain
        // a name.
        QTest::newRow("DEL is not a control name") << QString(QChar(0x7F)) << QString(QChar(0x7F));
        QTest::newRow("brackets stay") << "<x>" << "<x>";
        QTest::newRow("empty") << "" << "";
    }
    void ctrlToNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, names);
        QCOMPARE(CtrlToNames(text), names);
    }

    void namesToCtrl_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("lower case") << "<cr>" << "\r";
        QTest::newRow("mixed case") << "x<Lf>y" << "x\ny";
        QTest::newRow("STX ETX") << "<STX>12<ETX>" << "\x02" "12\x03";
        // A name is matched whole between the brackets, so <SO> must not be read as the start of
        // <SOH>.
        QTest::newRow("SO is not SOH") << "<SO><SOH>" << "\x0E\x01";
        QTest::newRow("NUL") << "<NUL>" << QString(QChar(0));
        QTest::newRow("unknown name stays") << "<XYZ>" << "<XYZ>";
        QTest::newRow("unclosed stays") << "<CR" << "<CR";
        // Only the exact text between < and > counts as a name; a leading blank makes it unknown,
        // and the text stays as typed.
        QTest::newRow("blank inside is no name") << "< CR>" << "< CR>";
    }
    void namesToCtrl()
    {
        QFETCH(QString, names);
        QFETCH(QString, text);
        QCOMPARE(NamesToCtrl(names), text);
    }

    void everyControlCharacterRoundTrips()
    {
        QString all;
        for (int c = 0; c < 0x20; ++c)
            all += QChar(char16_t(c)) + QStringLiteral("a ");
        // The accented letter checks that a character above ASCII passes both ways untouched.
        all += QStringLiteral("plain text \u00E9");
        QCOMPARE(NamesToCtrl(CtrlToNames(all)), all);
        // No raw CR may survive CtrlToNames: 0x0D must have become <CR>.
        QVERIFY(!CtrlToNames(all).contains(QChar(char16_t(0x0D))));
    }
};

ZTEST_REGISTER(TestAscii)
#include "tst_ascii.moc"
