// The simulated reader's key update: lines collected in order, unwrapped at "02A0FF" with its
// wrap key (the tool's generator's unless given another), refused when the check fails.
#include "SimHarness.h"
#include "TestRegistry.h"

#include "keys/UKeyGenerate.h"
#include "keys/UKeyUpdate.h"

#include <QRandomGenerator>

namespace {

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// The data lines of a key update file the tool wraps with `wrapKey`.
QStringList fileLines(const TAesKey &wrapKey, const QList<TKeyInfo> &entries)
{
    QStringList lines;
    for (const QString &l : KeyFileLines(WrapKeys(wrapKey, entries)))
        lines << l.mid(1);
    return lines;
}

TAesKey keyOf(const QByteArray &b)
{
    TAesKey k{};
    std::memcpy(k.data(), b.constData(), 16);
    return k;
}

QStringList send(SimHarness &h, const QStringList &lines)
{
    QStringList replies;
    for (int i = 0; i < lines.size(); ++i)
        replies << h.Reply(KeyLineCommand(i, lines[i]));
    replies << h.Reply(QStringLiteral("02A0FF"));
    return replies;
}

} // namespace

class TestSimKeyUpdate : public QObject
{
    Q_OBJECT

private slots:
    // A file of the generator is accepted with the default wrap key, and the reader keeps the
    // key for each channel of the file.
    void generatorFileAccepted()
    {
        SimHarness h;
        const QString key = NewMasterKey();
        const QStringList lines = fileLines(GeneratorWrapKey(), GeneratorEntries(key, true, true, true, true));
        QCOMPARE(send(h, lines), QStringList(lines.size() + 1, QStringLiteral("02A0")));
        QCOMPARE(h.Sim.keyUpdate().Accepted(), 1);
        const auto keys = h.Sim.keyUpdate().Keys();
        QCOMPARE(keys.size(), 4);
        for (int tag : {0x1A, 0x2A, 0x3A, 0x5A})
            QCOMPARE(QString::fromLatin1(keys.value(tag).toHex().toUpper()), key);
    }

    // With a wrap key of its own the reader takes files under that key and refuses the
    // generator's at "02A0FF"; a damaged line is refused there too.
    void ownWrapKey_data()
    {
        QTest::addColumn<bool>("sameKey");
        QTest::addColumn<bool>("damage");
        QTest::addColumn<QString>("final");
        QTest::newRow("same key") << true << false << "02A0";
        QTest::newRow("other key") << false << false << "52A0";
        QTest::newRow("damaged line") << true << true << "52A0";
    }
    void ownWrapKey()
    {
        QFETCH(bool, sameKey);
        QFETCH(bool, damage);
        QFETCH(QString, final);
        TReaderSimOptions o;
        o.WrapKey = randomBytes(16);
        SimHarness h(o);
        QStringList lines = fileLines(sameKey ? keyOf(o.WrapKey) : GeneratorWrapKey(), GeneratorEntries(NewMasterKey()));
        if (damage)
            lines[1][5] = lines[1][5] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        const QStringList replies = send(h, lines);
        QCOMPARE(replies.last(), final);
        QCOMPARE(h.Sim.keyUpdate().Accepted(), final == QLatin1String("02A0") ? 1 : 0);
        QCOMPARE(h.Sim.keyUpdate().PendingLines(), 0);
    }

    // Lines out of order, too long or missing, and a final command with data, are refused.
    void badSequences_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("replies");
        const QString l = QString(32, QLatin1Char('A'));
        QTest::newRow("skips a line") << QStringList{"02A000" + l, "02A002" + l} << QStringList{"02A0", "52A0"};
        QTest::newRow("17 bytes") << QStringList{"02A000" + l + "00"} << QStringList{"52A0"};
        QTest::newRow("no data") << QStringList{"02A000"} << QStringList{"52A0"};
        QTest::newRow("final without lines") << QStringList{"02A0FF"} << QStringList{"52A0"};
        QTest::newRow("final with data") << QStringList{"02A000" + l, "02A0FF00"} << QStringList{"02A0", "52A0"};
        QTest::newRow("bare code") << QStringList{"02A0"} << QStringList{"52A0"};
    }
    void badSequences()
    {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, replies);
        SimHarness h;
        QStringList got;
        for (const QString &c : commands)
            got << h.Reply(c);
        QCOMPARE(got, replies);
        QCOMPARE(h.Sim.keyUpdate().Accepted(), 0);
    }

    // A locked reader refuses the lines; "--wrap-key" takes exactly 32 hex digits.
    void lockedAndOption()
    {
        TReaderSimOptions o;
        o.Password = QStringLiteral("secret");
        SimHarness h(o);
        QCOMPARE(h.Reply(QStringLiteral("02A000") + QString(32, QLatin1Char('A'))), QStringLiteral("62A0"));

        TReaderSimOptions p;
        QString error;
        bool help = false;
        QVERIFY(readersim::ParseArguments({"--wrap-key", "00112233445566778899AABBCCDDEEFF"}, p, error, help));
        QCOMPARE(p.WrapKey, QByteArray::fromHex("00112233445566778899AABBCCDDEEFF"));
        QVERIFY(!readersim::ParseArguments({"--wrap-key", "0011"}, p, error, help));
        QVERIFY(readersim::HelpText().contains(QLatin1String("--wrap-key HEX32")));
    }
};

ZTEST_REGISTER(TestSimKeyUpdate)
#include "tst_simkeyupdate.moc"
