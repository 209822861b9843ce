// The reader administration verbs of zentactl against readersim: the password reset with the
// maker's challenge and response in two runs, the factory reset and its confirmation, and the
// change of the reader's baud rate and OSDP address.
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QProcess>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

class TestZentactlAdmin : public QObject {
    Q_OBJECT

    static TToolRun run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }
    // The simulator's response rule: what the maker's support answers to `challenge`.
    static QString ResponseFor(uint32_t challenge)
    {
        return QString::number(uint32_t(uint64_t(challenge) * 2654435761ULL + 12345ULL));
    }

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // Wrong usage is one line and a pointer to the verb's help, found before the port is
    // opened: the reader hears nothing. A factory reset without --yes and without a terminal
    // to ask on is refused, so a script that forgot the flag wipes nothing.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("factory-reset without --yes") << QStringList{"factory-reset"}
                                                     << "Error: no terminal to confirm on: give --yes to reset without asking";
        QTest::newRow("response not a number") << QStringList{"reset-password", "--response", "12ab"}
                                               << "Error: invalid response code 12ab (an unsigned decimal number up to 4294967295)";
        QTest::newRow("response above 32 bits") << QStringList{"reset-password", "--response", "4294967296"}
                                                << "Error: invalid response code 4294967296 (an unsigned decimal number up to 4294967295)";
        QTest::newRow("rate not offered") << QStringList{"set-baud", "12345"}
                                          << "Error: invalid baud rate 12345 (1200, 2400, 9600, 19200, 38400, 57600, 115200)";
        QTest::newRow("no rate") << QStringList{"set-baud"} << "Error: name exactly one baud rate";
        QTest::newRow("address too high") << QStringList{"set-address", "127"} << "Error: invalid OSDP address 127 (0 to 126)";
        QTest::newRow("address not a number") << QStringList{"set-address", "x"} << "Error: invalid OSDP address x (0 to 126)";
    }
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--dump"}, &problem), qPrintable(problem));
        const TToolRun r = run(args + QStringList{"--port", sim.device()});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, error + QStringLiteral("\nsee 'zentactl %1 --help'\n").arg(args.first()));
        QCOMPARE(r.out, QString());
        QCOMPARE(Logged(sim.process()), QStringList());
    }

    // First run: the challenge, alone on stdout. Second run: the response code from the maker,
    // which removes the password; the challenge is not asked for again in between (a new one
    // would not match the code).
    void resetPasswordInTwoSteps()
    {
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--password", "secret", "--challenge", "305419896", "--dump"}, &problem), qPrintable(problem));
        const TToolRun first = run({"reset-password", "--port", sim.device()});
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.out, QStringLiteral("305419896\n"));
        QVERIFY(Logged(sim.process()).contains(QStringLiteral("01FFservcode")));

        const TToolRun second = run({"reset-password", "--port", sim.device(), "--response", ResponseFor(305419896)});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.out, QStringLiteral("Configuration password reset successfully\n"));
        QVERIFY(!Logged(sim.process()).contains(QStringLiteral("01FFservcode")));
        // Unlocked, without a password from now on.
        QCOMPARE(run({"cmd", "--port", sim.device(), "01FE"}).out, QStringLiteral("01FE01\n"));
    }

    // A wrong code is a failure, and the reader stays locked.
    void resetPasswordWrongCode()
    {
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--password", "secret", "--challenge", "7"}, &problem), qPrintable(problem));
        QCOMPARE(run({"reset-password", "--port", sim.device()}).out, QStringLiteral("7\n"));
        const TToolRun r = run({"reset-password", "--port", sim.device(), "--response", "12345"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("Error: reset command failed (invalid code)\n"));
        QCOMPARE(run({"cmd", "--port", sim.device(), "01FE"}).out, QStringLiteral("01FE00\n"));
    }

    // Nothing to reset: a code of its own, no challenge on stdout, nothing more asked.
    void resetPasswordWithoutPassword()
    {
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--dump"}, &problem), qPrintable(problem));
        const TToolRun r = run({"reset-password", "--port", sim.device()});
        QCOMPARE(r.exitCode, 4);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("No configuration password set\n"));
        QVERIFY(!Logged(sim.process()).contains(QStringLiteral("01FFservcode")));
    }

    // With --yes: the locked reader is opened with its password and its configuration, the
    // password included, is back at the defaults.
    void factoryResetWithYes()
    {
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--password", "secret", "--dump"}, &problem), qPrintable(problem));
        QCOMPARE(run({"cmd", "--port", sim.device(), "01FFsecret", "022055", "0220"}).out,
                 QStringLiteral("01FF02\n022055\n022055\n"));
        // Locked again, as after a power cycle.
        sim.process().write("restart\n");
        Logged(sim.process());
        const TToolRun r = run({"factory-reset", "--yes", "--port", sim.device(), "--password", "secret"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Configuration reset to factory defaults\n"));
        QVERIFY(Logged(sim.process()).contains(QStringLiteral("02FC")));
        QCOMPARE(run({"cmd", "--port", sim.device(), "01FE", "0220"}).out, QStringLiteral("01FE01\n02200A\n"));
    }

    // A person at a terminal is asked; only "y" or "yes" resets.
    void factoryResetAsks_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("reset");
        QTest::newRow("yes") << QByteArray("yes\n") << true;
        QTest::newRow("y") << QByteArray("y\n") << true;
        QTest::newRow("no") << QByteArray("n\n") << false;
        QTest::newRow("just enter") << QByteArray("\n") << false;
    }
    void factoryResetAsks()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, reset);
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--dump"}, &problem), qPrintable(problem));
        int master = -1, slave = -1;
        QVERIFY(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        const QString terminal = QString::fromLocal8Bit(ttyname(slave));
        QVERIFY(::write(master, answer.constData(), size_t(answer.size())) == answer.size());
        QProcess p;
        p.setStandardInputFile(terminal);
        p.start(ToolProgram(QStringLiteral("zentactl")), {"factory-reset", "--port", sim.device()});
        const bool finished = p.waitForFinished(30000);
        ::close(slave);
        ::close(master);
        QVERIFY(finished);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("to factory defaults? ")), qPrintable(err));
        QCOMPARE(p.exitCode(), reset ? 0 : 1);
        QCOMPARE(Logged(sim.process()).contains(QStringLiteral("02FC")), reset);
        if (!reset)
            QVERIFY2(err.endsWith(QLatin1String("Error: not confirmed, nothing was changed\n")), qPrintable(err));
    }

    // The reader hears only its own rate: after set-baud it answers at the new one and no
    // longer at the old one. Its configuration is locked, so the change needs the password.
    void setBaud()
    {
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--line-baud", "9600", "--password", "secret", "--dump"}, &problem), qPrintable(problem));
        const TToolRun r = run({"set-baud", "--port", sim.device(), "--baud", "9600", "--password", "secret", "19200"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Baudrate changed to 19200\nThe reader answers at 19200 baud\n"));
        const QStringList sent = Logged(sim.process());
        QVERIFY2(sent.contains(QStringLiteral("01FFsecret")) && sent.contains(QStringLiteral("02BA03")) && sent.contains(QStringLiteral("02F1")),
                 qPrintable(sent.join(' ')));
        QCOMPARE(run({"cmd", "--port", sim.device(), "--baud", "19200", "0102"}).exitCode, 0);
        QCOMPARE(run({"cmd", "--port", sim.device(), "--baud", "9600", "0102"}).exitCode, 1);
    }

    // The OSDP address: the reader answers at the new address, not at the old one.
    void setAddress()
    {
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--protocol", "osdp", "--type", "10", "--address", "3"}, &problem), qPrintable(problem));
        const TToolRun r = run({"set-address", "--port", sim.device(), "--protocol", "osdp", "--address", "3", "17"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Device address changed to 17\nThe reader answers at OSDP address 17\n"));
        QCOMPARE(run({"cmd", "--port", sim.device(), "--protocol", "osdp", "--address", "17", "0102"}).exitCode, 0);
        QCOMPARE(run({"cmd", "--port", sim.device(), "--protocol", "osdp", "--address", "3", "0102"}).exitCode, 1);
    }

    // A model without OSDP has no address to change; the window does not offer it either.
    void setAddressNotOsdp()
    {
        TReaderSimProcess sim;
        QString problem;
        QVERIFY2(sim.start({"--type", "9", "--dump"}, &problem), qPrintable(problem));
        const TToolRun r = run({"set-address", "--port", sim.device(), "17"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: this reader model has no OSDP address\n"));
        QVERIFY(!Logged(sim.process()).contains(QStringLiteral("02BB11")));
    }
};

ZTEST_REGISTER(TestZentactlAdmin)
#include "tst_zentactl_admin.moc"
