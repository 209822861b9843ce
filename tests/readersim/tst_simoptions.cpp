// The command line of readersim: every option lands in its field; bad values are refused with
// a message instead of a half-configured reader.
#include "TestRegistry.h"
#include "sim/UReaderSimOptions.h"

class TestSimOptions : public QObject
{
    Q_OBJECT

private slots:
    // Firmware versions come in four forms: hex with "0x" or "$", the shown form "major.minor"
    // whose digits are read as hex nibbles ("1.74" gives 0x174, "2.AF" gives 0x2AF), and plain
    // decimal (372 is 0x174). A value of -1 marks text the parser refuses.
    void firmwareForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("hex") << "0x174" << 0x174;
        QTest::newRow("dollar hex") << "$2AF" << 0x2AF;
        QTest::newRow("as shown") << "1.74" << 0x174;
        QTest::newRow("as shown with letters") << "2.AF" << 0x2AF;
        QTest::newRow("decimal") << "372" << 0x174;
        QTest::newRow("too big") << "0x1000" << -1;
        // The shown form takes exactly one major digit and two minor digits, so "10.05" and "1.7"
        // are refused rather than guessed at.
        QTest::newRow("two-digit major") << "10.05" << -1;
        QTest::newRow("one-digit minor") << "1.7" << -1;
        QTest::newRow("not a number") << "new" << -1;
    }
    void firmwareForms()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        // ParseFirmware returns the version itself, or -1 on refusal, so one comparison covers
        // both kinds of row.
        QCOMPARE(readersim::ParseFirmware(text), value);
    }

    // One command line sets every field, mixing "--opt value" with "--opt=value" and bare
    // switches, so a dropped or misrouted option shows up as a wrong field.
    void everyOptionIsTaken()
    {
        TReaderSimOptions o;
        QString error;
        // Help starts true so that the later check proves the parser clears it when "--help" is
        // absent.
        bool help = true;
        const QStringList args{
            "--type", "4", "--fw=1.68", "--caps", "0x0B", "--ble-ok", "no", "--ble-version", "0x0203",
            "--legic-ok=0", "--legic-version", "0x01020304", "--serial", "000102030405060708090A0B0C0D0E0F",
            "--protocol", "osdp", "--address", "12", "--password", "2468", "--challenge", "99",
            "--challenge-on-wrong-password", "--latency", "30", "--drop", "2,5", "--drop", "9", "--noise",
            "--noise-seed", "3", "--hangup-after", "7", "--baud", "9600", "--status", "0420=5", "--status",
            "102=6", "--id-interval", "250", "--id-source", "2", "--id-type", "0x57", "--id-data", "1A2B",
            "--restart-line", "--state", "/tmp/x.txt", "--dump", "--version-line", "ORVAN Vosk 1.1",
            "--late", "3,5:200", "--reply-code", "4=0104", "--done-only", "6,7", "--bad-data", "8",
            "--bad-crc", "9", "--reply-address", "10=5", "--line-baud", "9600"};
        // QVERIFY2 prints the parser's own message if the line is refused.
        QVERIFY2(readersim::ParseArguments(args, o, error, help), qPrintable(error));
        QVERIFY(!help);
        QCOMPARE(o.Type, uint8_t(4));
        // "--fw=1.68" uses the shown form, so the stored version is 0x168.
        QCOMPARE(o.Firmware, 0x168);
        QCOMPARE(o.Capabilities, uint8_t(0x0B));
        // "no" and "0" both read as false, as "--ble-ok no" and "--legic-ok=0" show.
        QCOMPARE(o.BleOk, false);
        QCOMPARE(o.BleVersion, uint16_t(0x0203));
        QCOMPARE(o.LegicOk, false);
        QCOMPARE(o.LegicVersion, 0x01020304u);
        QCOMPARE(o.Serial, QByteArray::fromHex("000102030405060708090A0B0C0D0E0F"));
        QCOMPARE(o.LinkProtocol, TReaderSimOptions::PROTOCOL_OSDP);
        QCOMPARE(o.Address, 12);
        QCOMPARE(o.Password, QString("2468"));
        QCOMPARE(o.Challenge, 99u);
        QVERIFY(o.ChallengeOnWrongPassword);
        QCOMPARE(o.LatencyMs, 30);
        // Repeated "--drop" options add up: "2,5" and then "9" give {2, 5, 9}.
        QCOMPARE(o.Drop, QSet<int>({2, 5, 9}));
        QVERIFY(o.Noise);
        QCOMPARE(o.NoiseSeed, 3u);
        QCOMPARE(o.HangupAfter, 7);
        QCOMPARE(o.Baud, 9600);
        // In "--status" the part before "=" is a hex command code ("0420" is 0x420, "102" is
        // 0x102) and the part after it is the status.
        QCOMPARE(o.StatusOverride.value(0x420), 5);
        QCOMPARE(o.StatusOverride.value(0x102), 6);
        QCOMPARE(o.IdIntervalMs, 250);
        QCOMPARE(o.IdSource, uint8_t(2));
        QCOMPARE(o.IdType, uint8_t(0x57));
        QCOMPARE(o.IdData, QByteArray::fromHex("1A2B"));
        QVERIFY(o.RestartLine);
        QCOMPARE(o.StateFile, QString("/tmp/x.txt"));
        QVERIFY(o.Dump);
        QCOMPARE(o.VersionLine, QString("ORVAN Vosk 1.1"));
        // "--late 3,5:200" gives command 3 no delay of its own, so it gets 1500 ms, while "5:200"
        // sets 200 ms.
        QCOMPARE(o.Late, (QMap<int, int>{{3, 1500}, {5, 200}}));
        // The code after "=" is read as hex: "0104" becomes 0x104.
        QCOMPARE(o.ReplyCode, (QMap<int, int>{{4, 0x104}}));
        QCOMPARE(o.DoneOnly, QSet<int>({6, 7}));
        QCOMPARE(o.BadData, QSet<int>({8}));
        QCOMPARE(o.BadCrc, QSet<int>({9}));
        QCOMPARE(o.ReplyAddress, (QMap<int, int>{{10, 5}}));
        QCOMPARE(o.LineBaud, 9600);
    }

    // "--id-text" fills two fields: the type becomes 128 and the data is the text's bytes
    // unchanged, spaces included.
    void textIdentification()
    {
        TReaderSimOptions o;
        QString error;
        bool help = false;
        QVERIFY(readersim::ParseArguments({"--id-text", "QR 12"}, o, error, help));
        QCOMPARE(o.IdType, uint8_t(128));
        QCOMPARE(o.IdData, QByteArray("QR 12"));
    }

    void identificationSchedule()
    {
        TReaderSimOptions o;
        QString error;
        bool help = false;
        // The defaults are checked first so that the parsed values below are shown to replace
        // them.
        QCOMPARE(o.IdCount, 0);
        QCOMPARE(o.IdCycle, 1);
        QVERIFY(readersim::ParseArguments({"--id-interval", "1", "--id-count", "10000", "--id-cycle", "10", "--id-delay", "1500"},
                                          o, error, help));
        QCOMPARE(o.IdIntervalMs, 1);
        QCOMPARE(o.IdDelayMs, 1500);
        QCOMPARE(o.IdCount, 10000);
        QCOMPARE(o.IdCycle, 10);
        // Each refused line is parsed into a fresh options object. Count and cycle must be at
        // least 1, a cycle of 70000 is too large, and a non-numeric count or a negative delay is
        // refused. The joined line is printed for any row that passes by mistake.
        for (const QStringList &bad : {QStringList{"--id-count", "0"}, QStringList{"--id-cycle", "0"},
                                       QStringList{"--id-cycle", "70000"}, QStringList{"--id-count", "x"}, QStringList{"--id-delay", "-1"}}) {
            TReaderSimOptions b;
            QVERIFY2(!readersim::ParseArguments(bad, b, error, help), qPrintable(bad.join(' ')));
        }
    }

    // Each row pairs a refused command line with the start of the message it must produce. The
    // "password too long" row checks only the "bad value" prefix.
    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Types 0 and 11 lie outside the accepted range, while 4 and 10 are accepted elsewhere.
        // "--type=11" shows that the "=" form gives the same message.
        QTest::newRow("type 0") << QStringList{"--type", "0"} << "bad value \"0\" for --type";
        QTest::newRow("type 11") << QStringList{"--type=11"} << "bad value \"11\" for --type";
        // An option that needs a value but ends the line is reported by name, not as a bad value.
        QTest::newRow("missing value") << QStringList{"--latency"} << "option --latency needs a value";
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "unknown option --colour";
        QTest::newRow("stray word") << QStringList{"9"} << "unexpected argument \"9\"";
        QTest::newRow("short serial") << QStringList{"--serial", "0011"} << "bad value \"0011\" for --serial";
        QTest::newRow("address 127") << QStringList{"--address", "127"} << "bad value \"127\" for --address";
        QTest::newRow("protocol") << QStringList{"--protocol", "wiegand"} << "bad value \"wiegand\" for --protocol";
        QTest::newRow("status without =") << QStringList{"--status", "0420"} << "bad value \"0420\" for --status";
        // A status of 0 is refused even when the command code before "=" is well formed.
        QTest::newRow("status 0") << QStringList{"--status", "0420=0"} << "bad value \"0420=0\" for --status";
        QTest::newRow("drop 0") << QStringList{"--drop", "0"} << "bad value \"0\" for --drop";
        QTest::newRow("bool") << QStringList{"--ble-ok", "maybe"} << "bad value \"maybe\" for --ble-ok";
        QTest::newRow("switch with bad value") << QStringList{"--noise=lots"} << "bad value \"lots\" for --noise";
        // QString(21, '1') is a 21-character password, one over what the parser takes.
        QTest::newRow("password too long") << QStringList{"--password", QString(21, '1')} << "bad value";
        QTest::newRow("late 0") << QStringList{"--late", "0"} << "bad value \"0\" for --late";
        QTest::newRow("late without number") << QStringList{"--late", ":300"} << "bad value \":300\" for --late";
        QTest::newRow("reply code not hex") << QStringList{"--reply-code", "2=01G4"} << "bad value \"2=01G4\" for --reply-code";
        QTest::newRow("reply address 128") << QStringList{"--reply-address", "2=128"} << "bad value \"2=128\" for --reply-address";
        QTest::newRow("boot command 32") << QStringList{"--boot-refuse-command", "32"} << "bad value \"32\" for --boot-refuse-command";
        QTest::newRow("boot request 0") << QStringList{"--boot-silent", "0"} << "bad value \"0\" for --boot-silent";
        QTest::newRow("boot version too big") << QStringList{"--boot-version", "0x1000"} << "bad value \"0x1000\" for --boot-version";
        // 9600 is taken for "--line-baud" elsewhere; 4800 is not among the speeds it accepts.
        QTest::newRow("line baud not offered") << QStringList{"--line-baud", "4800"} << "bad value \"4800\" for --line-baud";
    }
    void badArgumentsAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        TReaderSimOptions o;
        // Type is preset to 3 so the check after parsing can show that a refused line leaves the
        // options as they were.
        o.Type = 3;
        QString error;
        bool help = false;
        QVERIFY(!readersim::ParseArguments(args, o, error, help));
        // startsWith lets the message carry more text after the checked prefix.
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(o.Type, uint8_t(3)); // nothing taken from a refused command line
    }

    // Boot options fill o.Boot. "--boot-refuse-command" given as "5" and as "=6" merge into one
    // set, and "--boot-pacing=0" turns pacing off.
    void bootOptions()
    {
        TReaderSimOptions o;
        QString error;
        bool help = false;
        QVERIFY2(readersim::ParseArguments({"--boot-refuse", "3,4", "--boot-silent", "9", "--boot-bad-crc", "10",
                                            "--boot-refuse-command", "5", "--boot-refuse-command=6", "--boot-no-fast",
                                            "--boot-version", "0x176", "--boot-pacing=0", "--boot-idle", "250"},
                                           o, error, help),
                 qPrintable(error));
        QCOMPARE(o.Boot.Refuse, (QSet<int>{3, 4}));
        QCOMPARE(o.Boot.Silent, QSet<int>{9});
        QCOMPARE(o.Boot.BadCrc, QSet<int>{10});
        QCOMPARE(o.Boot.RefuseCommands, (QSet<int>{5, 6}));
        QVERIFY(o.Boot.NoFast);
        QCOMPARE(o.Boot.Version, 0x176);
        QVERIFY(!o.Boot.Pacing);
        QCOMPARE(o.Boot.IdleMs, 250);
        // Without options the bootloader answers everything, at the speed of the line.
        const TReaderSimOptions d;
        // By default pacing is on, fast mode is allowed, nothing is refused and the boot version
        // is negative, which no parsed value (such as 0x176) can be.
        QVERIFY(d.Boot.Pacing && !d.Boot.NoFast && d.Boot.Version < 0 && d.Boot.Refuse.isEmpty());
    }

    // The faults the firmware and module updates are tested against.
    void updateFaultOptions()
    {
        // These fault options are split between o.Boot and o.Modules.
        TReaderSimOptions o;
        QString error;
        bool help = false;
        QVERIFY2(readersim::ParseArguments({"--boot-lost-reply", "11,12", "--boot-start-ms", "1500", "--ble-err-leaves-boot",
                                            "--legic-silent-block", "4"},
                                           o, error, help),
                 qPrintable(error));
        QCOMPARE(o.Boot.LostReply, (QSet<int>{11, 12}));
        QCOMPARE(o.Boot.StartMs, 1500);
        QVERIFY(o.Modules.BleErrLeavesBoot);
        QCOMPARE(o.Modules.LegicSilentBlock, 4);
        const TReaderSimOptions d;
        // All four faults are off, empty or zero by default, so they appear only when asked for.
        QVERIFY(d.Boot.LostReply.isEmpty() && d.Boot.StartMs == 0 && !d.Modules.BleErrLeavesBoot
                && d.Modules.LegicSilentBlock == 0);
        const QString text = readersim::HelpText();
        for (const char *option : {"--boot-lost-reply", "--boot-start-ms", "--ble-err-leaves-boot", "--legic-silent-block"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
    }

    // "--help" after a valid "--type" still returns true and raises help, so the caller shows the
    // help text instead of treating the line as an error.
    void help()
    {
        TReaderSimOptions o;
        QString error;
        bool help = false;
        QVERIFY(readersim::ParseArguments({"--type", "2", "--help"}, o, error, help));
        QVERIFY(help);
        const QString text = readersim::HelpText();
        // Every option is explained, and so are the lock and the response rule.
        for (const char *option : {"--type", "--fw", "--version-line", "--caps", "--ble-ok", "--ble-version", "--legic-ok",
                                   "--legic-version", "--serial", "--protocol", "--address", "--baud", "--password",
                                   "--challenge", "--challenge-on-wrong-password", "--state", "--latency", "--drop",
                                   "--noise", "--noise-seed", "--hangup-after", "--status", "--id-interval",
                                   "--id-source", "--id-type", "--id-data", "--id-text", "--restart-line", "--dump",
                                   "--boot-refuse", "--boot-silent", "--boot-bad-crc", "--boot-refuse-command",
                                   "--boot-no-fast", "--boot-version", "--boot-pacing", "--boot-idle", "--boot-stuck",
                                   "--boot-image-records"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
        // Besides the options, the text must state the lock rule, the response formula and the
        // word "servcode", which the lock exchange in the OSDP tests sends as a password.
        QVERIFY(text.contains("Lock rule"));
        QVERIFY(text.contains("(challenge * 2654435761 + 12345) mod 2^32"));
        QVERIFY(text.contains("servcode"));
    }
};

ZTEST_REGISTER(TestSimOptions)
#include "tst_simoptions.moc"
