// "zentactl keys new" and "zentactl keys send" as programs, against readersim on a
// pseudo-terminal: a generated file sent and accepted, a file under another wrap key refused,
// a file that cannot be sent refused before the reader is asked.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "keys/UKeyGenerate.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The data lines of a key update file, without the "$".
QStringList dataLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty())
            lines << QString::fromLatin1(l.trimmed().mid(1));
    return lines;
}

QStringList expectedCommands(const QStringList &lines, bool unlock = true)
{
    QStringList c;
    if (unlock)
        c << QStringLiteral("01FE");
    for (int i = 0; i < lines.size(); ++i)
        c << QStringLiteral("02A0%1").arg(i, 2, 10, QLatin1Char('0')) + lines[i];
    c << QStringLiteral("02A0FF");
    return c;
}

// What the reader logged after the identification (0102, 0103, 0104, date, time).
QStringList afterIdentification(const QStringList &logged)
{
    return logged.size() >= 5 && logged.first() == QLatin1String("0102") ? logged.mid(5) : logged;
}

} // namespace

class TestZentactlKeys : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // The channels of "keys new": the generator's three by default; the line counts of the
    // format; nothing secret printed.
    void newFile_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("channels");
        QTest::newRow("default") << QStringList() << 4 << "BLE, NFC, QR";
        QTest::newRow("BLE only") << QStringList{"--ble"} << 2 << "BLE";
        QTest::newRow("all four") << QStringList{"--ble", "--nfc", "--qr", "--traxid"} << 6 << "BLE, NFC, QR, TRAXID";
        QTest::newRow("TRAXID only") << QStringList{"--traxid"} << 2 << "TRAXID";
    }
    void newFile()
    {
        QFETCH(QStringList, flags);
        QFETCH(int, lines);
        QFETCH(QString, channels);
        const QString path = FDir.filePath(QStringLiteral("new-%1.zkey").arg(QTest::currentDataTag()).replace(' ', '-'));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), QStringList{"keys", "new", "-o", path} + flags);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("Key update file written to %1 (%2)\n").arg(path, channels));
        const QStringList l = dataLines(path);
        QCOMPARE(l.size(), lines);
        // Nothing of the file or of a key is printed.
        for (const QString &line : l)
            QVERIFY(!r.out.contains(line.left(16)));
        QVERIFY(!r.out.contains(QRegularExpression(QStringLiteral("[0-9A-F]{16}"))));
        // An existing file is kept unless --force.
        const TToolRun again = RunTool(QStringLiteral("zentactl"), {"keys", "new", "-o", path});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QLatin1String("--force")), qPrintable(again.err));
        QCOMPARE(dataLines(path), l);
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "new", "-o", path, "--force"}).exitCode, 0);
        QVERIFY(dataLines(path) != l);
    }

    // --show-key: the key once on stdout, alone on its line, and it is the key the file holds
    // for every chosen channel; the message about the file goes to stderr. Without the flag no
    // key is printed (newFile).
    void newShowsKey_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QList<int>>("channels");  // indexes in KeyChannelTags
        QTest::newRow("default") << QStringList() << QList<int>{0, 1, 2};
        QTest::newRow("TRAXID only") << QStringList{"--traxid"} << QList<int>{3};
    }
    void newShowsKey()
    {
        QFETCH(QStringList, flags);
        QFETCH(QList<int>, channels);
        const QString path = FDir.filePath(QStringLiteral("shown-%1.zkey").arg(QTest::currentDataTag()).replace(' ', '-'));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), QStringList{"keys", "new", "-o", path, "--show-key"} + flags);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\n$")).match(r.out).hasMatch(), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(QStringLiteral("Key update file written to %1 (").arg(path)), qPrintable(r.err));
        QByteArray data;
        QString error;
        QVERIFY2(ReadKeyFileData(path, data, error), qPrintable(error));
        TAesKey wrapKey = GeneratorWrapKey();
        TMasterKeys keys;
        QVERIFY(UnwrapKeyFile(data, wrapKey, keys));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(keys[i], channels.contains(i) ? r.out.trimmed() : QString());
        // A file that is not written shows no key.
        const TToolRun again = RunTool(QStringLiteral("zentactl"), QStringList{"keys", "new", "-o", path, "--show-key"} + flags);
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(again.out, QString());
    }

    void usage()
    {
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys"}).exitCode, 2);
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "make"}).exitCode, 2);
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "new"}).exitCode, 2);
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "send", "--port", "/dev/null"}).exitCode, 2);
        const TToolRun help = RunTool(QStringLiteral("zentactl"), {"keys", "--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QLatin1String("zentactl keys send")));
        QVERIFY(RunTool(QStringLiteral("zentactl"), {"--help"}).out.contains(QLatin1String("  keys ")));
    }

    // A generated file sent to the reader and accepted, with progress on stderr; the same
    // through a locked reader with its password.
    void sendAccepted_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked") << false;
        QTest::newRow("locked, with password") << true;
    }
    void sendAccepted()
    {
        QFETCH(bool, locked);
        const QString path = FDir.filePath(QStringLiteral("send.zkey"));
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "new", "-o", path, "--force"}).exitCode, 0);
        TReaderSimProcess sim;
        QString error;
        QStringList simArgs{"--dump"};
        if (locked)
            simArgs << "--password" << "pw1";
        QVERIFY2(sim.start(simArgs, &error), qPrintable(error));
        QStringList args{"keys", "send", "--port", sim.device(), path};
        if (locked)
            args << "--password" << "pw1";
        const TToolRun r = RunTool(QStringLiteral("zentactl"), args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("Key update successfully completed\n"));
        QVERIFY2(r.err.contains(QLatin1String("Key update: 5 of 5")), qPrintable(r.err));
        QStringList expected = expectedCommands(dataLines(path));
        if (locked)
            expected.insert(1, QStringLiteral("01FFpw1"));
        QCOMPARE(afterIdentification(Logged(sim.process())), expected);
    }

    // A file under another wrap key: every line taken, refused at "02A0FF", exit code 1.
    void sendOtherWrapKey()
    {
        const QString path = FDir.filePath(QStringLiteral("other.zkey"));
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "new", "-o", path, "--force", "--ble"}).exitCode, 0);
        QByteArray wrap(16, '\0');
        for (char &c : wrap)
            c = char(QRandomGenerator::global()->bounded(256));
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--dump", "--wrap-key", QString::fromLatin1(wrap.toHex())}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"keys", "send", "--port", sim.device(), path});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.endsWith(QLatin1String("Error: key update failed (corrupt file)\n")), qPrintable(r.err));
        QCOMPARE(afterIdentification(Logged(sim.process())), expectedCommands(dataLines(path)));
    }

    // A file that cannot be sent is refused before the port is even opened.
    void sendInvalidFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("second line without $") << QByteArray("$00112233445566778899AABBCCDDEEFF\r\n00112233\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not hex") << QByteArray("$hello\r\n");
    }
    void sendInvalidFile()
    {
        QFETCH(QByteArray, content);
        const QString path = FDir.filePath(QStringLiteral("bad.zkey"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"keys", "send", "--port", "/dev/zenta-no-such-port", path});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: invalid key update file \"%1\"\n").arg(path));
    }

    // The reader goes away after the first line: a communication error, and "02A0FF" is not sent.
    void sendLineNotAnswered()
    {
        const QString path = FDir.filePath(QStringLiteral("drop.zkey"));
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "new", "-o", path, "--force"}).exitCode, 0);
        TReaderSimProcess sim;
        QString error;
        // Commands 1-5 identify, 6 is the lock query, 7 the first line, 8 the second.
        QVERIFY2(sim.start({"--dump", "--drop", "8"}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"keys", "send", "--port", sim.device(), path});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.endsWith(QLatin1String("Error: key update failed (communication error)\n")), qPrintable(r.err));
        const QStringList logged = Logged(sim.process());
        QCOMPARE(logged.size(), 8);
        QVERIFY(!logged.contains(QStringLiteral("02A0FF")));
    }
};

ZTEST_REGISTER(TestZentactlKeys)
#include "tst_zentactl_keys.moc"
