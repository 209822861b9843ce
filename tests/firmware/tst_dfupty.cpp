// The update end to end: the real serial port against the reader simulator on a pseudo-
// terminal, paced like a real line; and zentactl's firmware verb against it.
#include "TestRegistry.h"

#include "FirmwareTestKit.h"
#include "LinkTestKit.h"
#include "firmware/UDFU.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QTemporaryDir>

namespace {

// Members are built in this order and destroyed in reverse, so the link and the engine, which hold
// pointers to serial and link, go before what they point at, and the prompts scope ends before the
// prompts it installed.
struct TPtyRig {
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TReaderSimProcess sim;
    TSerialLinkPort serial;
    TCommLink link{&serial};
    TDfuEngine engine{&link};
    // Simulator stderr gathered so far. It is kept across report() calls, so a later call still
    // sees text that an earlier poll already read from the process.
    QString simErr;

    // The simulator is started with "--protocol" and its value ahead of the caller's arguments.
    // The link is pointed at the simulator's device at 115200 with the matching protocol, and the
    // result is whether OpenComm succeeded; a simulator that fails to start gives a warning and
    // false.
    bool start(const QStringList &args, const QString &protocol = QStringLiteral("standard"))
    {
        // Globals are cleared first so that FirmwareVersion, ReaderType and Connected left by an
        // earlier test cannot satisfy this test's comparisons.
        ResetGlobals();
        QString error;
        if (!sim.start(QStringList{"--protocol", protocol} + args, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        link.SetComPort(sim.device());
        link.SetBaudRate(115200);
        // Only the exact string "osdp" selects PROT_OSDP; any other protocol string falls back to
        // PROT_STANDARD.
        link.SetProtocol(protocol == QLatin1String("osdp") ? PROT_OSDP : PROT_STANDARD);
        // Every reply the link receives is passed to DecodeIdentityReply; the tests rely on this
        // to see the reader's type and version in the globals after start and after the update.
        link.Hooks.OnReceive = [](int cmd, const QString &a, const uint8_t *buf, int buflen) {
            DecodeIdentityReply(cmd, a, buf, buflen);
        };
        return link.OpenComm(false);
    }

    // ReaderType is read when the engine calls the parser, not when update() is called, so the
    // identity decoded at start decides how the image text is parsed.
    TDfuEngine::TOutcome update(const TTestImage &img)
    {
        return engine.Download([&](TFirmwareImage &image) { return image.Parse(img.Text, ReaderType); });
    }

    // The bootloader's report once it has handed over to the application.
    QString report(int ms = 5000)
    {
        // Polls, appending each new batch of stderr to simErr, until the marker has arrived or ms
        // milliseconds pass.
        waitFor([&] {
            simErr += QString::fromLocal8Bit(sim.process().readAllStandardError());
            return simErr.contains(QLatin1String("bootloader: "));
        }, ms);
        // The first occurrence of the marker is used. If simErr holds "bootloader: 12 records,
        // digest D, x", mid(at + 12) skips the 12-character marker, and section(',', 0, 1) keeps
        // the first two fields, giving "12 records, digest D". Without a marker the result is an
        // empty string, so the comparison fails instead of reading past the text.
        const int at = int(simErr.indexOf(QLatin1String("bootloader: ")));
        return at < 0 ? QString() : simErr.mid(at + 12).section(QLatin1Char(','), 0, 1).trimmed();
    }
};

// Builds the same two fields that report() extracts, taken from the image: the record count and
// the image's digest.
QString expectedReport(const TTestImage &img)
{
    return QStringLiteral("%1 records, digest %2").arg(img.Records.size()).arg(QString::fromLatin1(img.Digest()));
}

} // namespace

class TestDfuPty : public QObject {
    Q_OBJECT
private slots:
    // Fails the whole class at once when the simulator program cannot be found, rather than
    // letting each test fail to start.
    void initTestCase()
    {
        if (TReaderSimProcess::program().isEmpty())
            QFAIL("readersim is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void thousandRecords()
    {
        TPtyRig rig;
        QVERIFY(rig.start({"--type", "9", "--fw", "0x174", "--boot-version", "0x176"}));
        // The identity decoded at start carries the simulator's "--fw" value.
        QCOMPARE(FirmwareVersion, 0x174);
        // The sizes the maker's images use, in turn.
        TTestImage img = TTestImage::Make(1000, 48, "000002", 0, 7);
        // Every third record is shortened, alternating with the parity of i: i=0 keeps 32 bytes,
        // i=3 keeps 16, i=6 keeps 32, and so on; all other records keep 48 bytes.
        for (int i = 0; i < img.Records.size(); i += 3)
            img.Records[i].truncate(i % 2 ? 16 : 32);
        // The text is rebuilt from the shortened records, one header line then '!' plus the hex of
        // each record, so the file and the Records list the report is compared with agree.
        img.Text = QStringLiteral("?0000025A00\n");
        for (const QByteArray &r : img.Records)
            img.Text += QLatin1Char('!') + QString::fromLatin1(r.toHex()) + QLatin1Char('\n');
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Download successfully completed"});
        // What the reader received is the file's records, in order.
        QCOMPARE(rig.report(), expectedReport(img));
        // The link was closed and opened again, and the reader names its new version.
        QVERIFY(Connected);
        QCOMPARE(ReaderType, uint8_t(9));
        QCOMPARE(FirmwareVersion, 0x176);
        // The update leaves the link at the speed it started with.
        QCOMPARE(rig.link.BaudRate(), 115200);
    }

    void osdpReader()
    {
        TPtyRig rig;
        QVERIFY(rig.start({"--type", "10", "--fw", "0x174", "--boot-version", "0x176"}, QStringLiteral("osdp")));
        const TTestImage img = TTestImage::Make(30, 32);
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.report(), expectedReport(img));
        QCOMPARE(FirmwareVersion, 0x176);
        // The link is polling after the update.
        QVERIFY(rig.link.Polling());
    }

    void slowBootloader()
    {
        // The bootloader cannot go to 115200 baud: the update goes on at 9600.
        TPtyRig rig;
        QVERIFY(rig.start({"--boot-no-fast", "--boot-version", "0x180"}));
        const TTestImage img = TTestImage::Make(10, 16);
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.report(), expectedReport(img));
        // The version identified after the update is the simulator's "--boot-version" value.
        QCOMPARE(FirmwareVersion, 0x180);
    }

    // A request the bootloader carried out but whose answer went missing or came garbled:
    // the update starts again at the erase, and the flash holds the file's records once each.
    void unsureBootloader_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("reply to a record lost") << QStringList{"--boot-lost-reply", "10"};
        QTest::newRow("reply to a record garbled") << QStringList{"--boot-bad-crc", "10"};
    }
    void unsureBootloader()
    {
        QFETCH(QStringList, simArgs);
        TPtyRig rig;
        QVERIFY(rig.start(simArgs + QStringList{"--boot-version", "0x176"}));
        const TTestImage img = TTestImage::Make(12, 32, "000002", 0, 5);
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.report(), expectedReport(img));
        QCOMPARE(FirmwareVersion, 0x176);
    }

    void invalidFile()
    {
        TPtyRig rig;
        QVERIFY(rig.start({"--type", "9"}));
        // Built with "000003" where this test's type-9 reader is paired with "000002" images
        // elsewhere, so the file is refused before anything changes on the link.
        QCOMPARE(rig.update(TTestImage::Make(10, 16, "000003")), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Invalid ZENTA firmware file"});
        // The link is as it was: the reader still answers.
        QVERIFY(rig.link.IsOpen());
        QCOMPARE(rig.link.BaudRate(), 115200);
        // A plain command answered within 1000 ms shows the reader still answers at the unchanged
        // speed.
        QVERIFY(rig.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
    }

    void refusingBootloader()
    {
        TPtyRig rig;
        QVERIFY(rig.start({"--boot-refuse-command", "4", "--boot-idle", "300"}));
        QCOMPARE(rig.update(TTestImage::Make(10, 16)), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Error: failed to unlock bootloader"});
        QVERIFY(rig.link.IsOpen());
        QCOMPARE(rig.link.BaudRate(), 115200);
        // Nothing was erased: the reader starts its old firmware again once the line is quiet,
        // and the link talks to it as before.
        QCOMPARE(rig.report(), QStringLiteral("0 records, digest ") + QString::fromLatin1(TTestImage().Digest()));
        // No "--fw" is passed in this test, so the 0x174 identified here comes from the
        // simulator's own default.
        QVERIFY(rig.link.Identify(false));
        QCOMPARE(FirmwareVersion, 0x174);
    }

    // Per row: simulator arguments, expected exit code, and text that stdout or stderr must
    // contain; an empty string means that stream's text is not checked.
    void zentactl_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("complete update") << QStringList{"--boot-version", "0x176"} << 0 << "ZENTA firmware v1.76" << "";
        // The new firmware takes a moment to start: the first identifications go unanswered.
        QTest::newRow("new firmware slow to start") << QStringList{"--boot-version", "0x176", "--boot-start-ms", "2500"} << 0
                                                    << "ZENTA firmware v1.76" << "";
        QTest::newRow("refusing bootloader") << QStringList{"--boot-refuse-command", "5"} << 1 << ""
                                             << "Error: failed to erase flash";
        QTest::newRow("record refused three times")
            << QStringList{"--boot-refuse", "9,10,11"} << 1 << "" << "Error: firmware update aborted";
        QTest::newRow("locked, no password") << QStringList{"--password", "1234"} << 1 << ""
                                             << "Error: the reader's configuration is locked";
        // Only this row gets "--password 1234" on the zentactl side, because zentactl() adds it
        // when the simulator arguments contain "0x175"; the "no password" row sets a password on
        // the reader but passes none.
        QTest::newRow("locked, password given") << QStringList{"--password", "1234", "--boot-version", "0x175"} << 0
                                                << "ZENTA firmware v1.75" << "";
    }
    void zentactl()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl is not built");
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(simArgs, &error), qPrintable(error));
        QTemporaryDir dir;
        // The file name is fixed and does not follow the row's boot version.
        const QString file = dir.filePath(QStringLiteral("ZENTA_v176.qfw"));
        QVERIFY(TTestImage::Make(40, 48).Save(file));
        QStringList args{"firmware", file, "--port", sim.device()};
        if (simArgs.contains(QStringLiteral("0x175")))
            args << "--password" << "1234";
        // Allows up to 60000 ms for the tool run.
        const TToolRun run = RunTool(QStringLiteral("zentactl"), args, 60000);
        // On a wrong exit code both output streams are printed, to show why.
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        if (!out.isEmpty())
            QVERIFY2(run.out.contains(out), qPrintable(run.out));
        if (!err.isEmpty())
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        if (exitCode == 0) {
            // Not a terminal: plain progress lines on stderr, the message, then the new identity.
            QVERIFY(run.err.contains(QLatin1String("Progress: 100% (40 of 40 records)")));
            QVERIFY(!run.out.contains(QLatin1String("Progress:")));
            QVERIFY(run.out.contains(QLatin1String("Download successfully completed")));
            QVERIFY(!run.err.contains(QLatin1String("Error")));
        }
    }

    void zentactlUsage()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl is not built");
        // Port /dev/null: both runs are expected to stop on the file argument, a missing argument
        // with exit code 2 and an unreadable file with exit code 1.
        TToolRun run = RunTool(QStringLiteral("zentactl"), {"firmware", "--port", "/dev/null"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QLatin1String("Error: FILE.qfw is required")));
        run = RunTool(QStringLiteral("zentactl"), {"firmware", "/nonexistent/x.qfw", "--port", "/dev/null"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QLatin1String("Error: cannot read")));
    }
};

ZTEST_REGISTER(TestDfuPty)
#include "tst_dfupty.moc"
