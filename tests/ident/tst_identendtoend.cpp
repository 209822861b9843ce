// Identifications end to end: the reader simulator on a pseudo-terminal emits them over the
// standard protocol and as OSDP raw card data, the real serial port and the link carry them to
// the ID list window, and zentactl watch prints every one.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "ident/ui/UTagList.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "link/USerialSettings.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>

namespace {

// Members are built in declaration order. The scope needs prompts and the link is built on serial,
// so this order must stay.
struct TIdentRig {
    // Collects every prompt the code under test would show, so the test can check that none
    // appeared.
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TReaderSimProcess sim;
    TSerialLinkPort serial;
    TCommLink link{&serial};
    // The ID list window that receives what the link hands on through its hook.
    TFormTagList form;

    // The simulator in `protocol` as reader type `type`, and the link connected to it as the
    // tool connects: port opened, reader identified, OSDP polling on.
    bool start(const QString &protocol, int type)
    {
        // Settings and reader identity are globals. They are reset so that an earlier run does not
        // decide what the link sends or expects.
        SerialSettings().Init();
        ResetReaderIdentity();
        QString error;
        if (!sim.start({"--protocol", protocol, "--type", QString::number(type)}, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        link.SetComPort(sim.device());
        link.SetBaudRate(115200);
        link.SetProtocol(protocol == QLatin1String("osdp") ? PROT_OSDP : PROT_STANDARD);
        // The form's return value goes back to the link and tells it whether the line was taken as
        // an identification.
        link.Hooks.OnReceiveID = [this](const QString &line) { return form.OnReceiveID(line); };
        link.Hooks.OnReceive = [](int cmd, const QString &a, const uint8_t *buf, int n) { DecodeIdentityReply(cmd, a, buf, n); };
        // Succeeds only if the port opens, the identify exchange completes, and ReaderType then
        // equals the type the simulator was started with. && stops at the first failure.
        return link.OpenPort() && link.Identify(false) && ReaderType == type;
    }
    ~TIdentRig()
    {
        // The destructor body runs before any member is destroyed. Closing the link and clearing
        // its hooks here means no hook refers to form when the members go in reverse order, form
        // first.
        link.CloseComm();
        link.Hooks = TLinkHooks();
    }
};

// Has the simulator emit one identification now (its "id SOURCE TYPE HEX" input).
void Emit(TReaderSimProcess &sim, int source, int type, const QString &hex)
{
    // Writes to the simulator's standard input, with the numbers in decimal and the hex as given,
    // for example "id 5 0 04A1B2C3".
    sim.process().write(QStringLiteral("id %1 %2 %3\n").arg(source).arg(type).arg(hex).toLatin1());
}

// Shared data rows: the standard protocol runs as reader type 9 and OSDP as reader type 10.
void addProtocols()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("type");
    QTest::newRow("standard") << "standard" << 9;
    QTest::newRow("osdp") << "osdp" << 10;
}

// Reads one row of the list through Cell; row 1 is the first entry.
QStringList Row(const TFormTagList &f, int row)
{
    QStringList cells;
    for (int c = 0; c < TFormTagList::ColumnCount; ++c)
        cells << f.Cell(c, row);
    return cells;
}

} // namespace

class TestIdentEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // An empty program path means the simulator was not found, and every test here starts it.
        if (TReaderSimProcess::program().isEmpty())
            QFAIL("readersim is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void listShowsEveryIdentification_data() { addProtocols(); }
    void listShowsEveryIdentification()
    {
        QFETCH(QString, protocol);
        QFETCH(int, type);
        TIdentRig rig;
        QVERIFY(rig.start(protocol, type));
        // These are IDs 04A1B200 to 04A1B214 (i = 0 to 20 as two hex digits). Received counts
        // every identification taken, not rows, so waiting on it makes the checks run only after
        // all 21 have arrived.
        for (int i = 0; i < 21; ++i)
            Emit(rig.sim, ID_TAG_SOURCE_MIFARE, 0, QString::asprintf("04A1B2%02X", i));
        QTRY_COMPARE_WITH_TIMEOUT(rig.form.List().Received(), qint64(21), 10000);
        // The 21st different one dropped the first; numbering starts at 1 again.
        QCOMPARE(rig.form.RowCount(), 21);
        QCOMPARE(Row(rig.form, 1), (QStringList{"1", "1", "MIFARE", "RAW", "04 A1 B2 01", "RAW HEX DATA"}));
        QCOMPARE(Row(rig.form, 20), (QStringList{"20", "1", "MIFARE", "RAW", "04 A1 B2 14", "RAW HEX DATA"}));
        QCOMPARE(rig.form.SelectedRow(), 20);

        // The same card again counts; the others keep their places.
        Emit(rig.sim, ID_TAG_SOURCE_MIFARE, 0, QStringLiteral("04A1B205"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.form.List().Received(), qint64(22), 5000);
        QCOMPARE(Row(rig.form, 5), (QStringList{"5", "2", "MIFARE", "RAW", "04 A1 B2 05", "RAW HEX DATA"}));
        QCOMPARE(rig.form.SelectedRow(), 5);

        // Other sources and types, decoded; a text from either kind of reader shows its characters.
        Emit(rig.sim, ID_TAG_SOURCE_BLUETOOTH, 87, QStringLiteral("1A000000000000021802B3"));
        Emit(rig.sim, ID_TAG_SOURCE_BARCODE, 128, QStringLiteral("5A454E5441"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.form.List().Received(), qint64(24), 5000);
        QCOMPARE(Row(rig.form, 19),
                 (QStringList{"19", "1", "BLE", "WIEGAND", "1A 00 00 00 00 00 00 02 18 02 B3", "Wiegand 26-bit FC12 - 00345"}));
        QCOMPARE(Row(rig.form, 20), (QStringList{"20", "1", "BARCODE", "TEXT", "ZENTA", "TEXT STRING"}));

        // Identification messages are no replies: the link still works for commands.
        QVERIFY(rig.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
        QVERIFY(rig.prompts.shown.isEmpty());
    }

    // The technician's card test from a terminal: every identification one line, until Ctrl-C.
    void watchPrintsEveryOne_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("json");
        QTest::newRow("standard, tabs") << "standard" << 9 << false;
        QTest::newRow("osdp, tabs") << "osdp" << 10 << false;
        QTest::newRow("osdp, json") << "osdp" << 10 << true;
    }
    void watchPrintsEveryOne()
    {
        QFETCH(QString, protocol);
        QFETCH(int, type);
        QFETCH(bool, json);
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--protocol", protocol, "--type", QString::number(type)}));
        QProcess watch;
        QStringList args{"watch", "--port", sim.device(), "--protocol", protocol, "--seconds", "60"};
        if (json)
            args << "--json";
        watch.start(ToolProgram(QStringLiteral("zentactl")), args);
        QVERIFY(watch.waitForStarted());
        QString err;
        // Identifications are emitted only after watch reports on standard error that it is
        // watching, so none are sent before it listens.
        QVERIFY(waitFor([&] {
            err += QString::fromUtf8(watch.readAllStandardError());
            return err.contains(QStringLiteral("Watching"));
        }, 10000));

        // Each row gives the source number, type number and ID hex to emit, then the expected
        // source name, type name, spaced ID text and description. The duplicate card must print
        // twice, because watch prints each identification rather than counting. Source 4 has no
        // name, so its tab line shows the number 4.
        const QList<QStringList> sent = {
            {"5", "0", "04A1B2C3", "MIFARE", "RAW", "04 A1 B2 C3", "RAW HEX DATA"},
            {"5", "0", "04A1B2C3", "MIFARE", "RAW", "04 A1 B2 C3", "RAW HEX DATA"},
            {"0", "87", "280000000000007B01C800", "PROX-LF", "WIEGAND", "28 00 00 00 00 00 00 7B 01 C8 00", "Wiegand 40-bit FC123 - 00456"},
            {"4", "81", "0102", "4", "Q-PARK", "01 02", ""},
        };
        for (const QStringList &s : sent)
            Emit(sim, s[0].toInt(), s[1].toInt(), s[2]);
        QStringList lines;
        QVERIFY(waitFor([&] {
            while (watch.canReadLine())
                lines << QString::fromUtf8(watch.readLine()).chopped(1);
            return lines.size() >= sent.size();
        }, 10000));
        ::kill(pid_t(watch.processId()), SIGINT);
        QVERIFY(watch.waitForFinished(5000));
        QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.exitCode(), 0);
        // Output still buffered at exit is added, and the total must equal what was sent, with no
        // extra or lost lines.
        lines += QString::fromUtf8(watch.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), sent.size());

        for (int i = 0; i < sent.size(); ++i) {
            const QStringList &s = sent[i];
            if (json) {
                // Each JSON line carries a millisecond ISO time plus both codes and names. For
                // source 4, "source" is empty while "sourceCode" holds 4.
                const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
                QVERIFY2(QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs).isValid(), qPrintable(lines[i]));
                QCOMPARE(o.value("sourceCode").toInt(), s[0].toInt());
                // A source without a name has an empty name here and its number beside it.
                QCOMPARE(o.value("source").toString(), s[3] == QLatin1String("4") ? QString() : s[3]);
                QCOMPARE(o.value("typeCode").toInt(), s[1].toInt());
                QCOMPARE(o.value("type").toString(), s[4]);
                QCOMPARE(o.value("id").toString(), s[5]);
                QCOMPARE(o.value("description").toString(), s[6]);
            } else {
                // A tab line has five fields: time, source, type, ID and description. So the
                // expected entries from index 3 on must match fields 1 to 4.
                const QStringList f = lines[i].split(QLatin1Char('\t'));
                QCOMPARE(f.size(), 5);
                QVERIFY2(QDateTime::fromString(f[0], Qt::ISODateWithMs).isValid(), qPrintable(lines[i]));
                QCOMPARE(f.mid(1), s.mid(3));
            }
        }
    }

    // Without identifications and without Ctrl-C, the given time ends the watch.
    void watchEndsAfterItsTime()
    {
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "9"}));
        QElapsedTimer t;
        t.start();
        // Without --protocol the simulator runs its default. With no identifications, watch exits
        // 0 with empty output after at least its one second.
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"watch", "--port", sim.device(), "--seconds", "1"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString());
        QVERIFY2(t.elapsed() >= 1000, qPrintable(QString::number(t.elapsed())));
    }

    void watchUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        // Usage errors exit 2 and an unopenable port exits 3. Seconds must be a number from 1 to
        // 604800, and nothing is written to standard output in any case.
        QTest::newRow("seconds 0") << QStringList{"--port", "/dev/null", "--seconds", "0"} << 2
                                   << "Error: invalid number of seconds 0 (1 to 604800)";
        QTest::newRow("seconds not a number") << QStringList{"--port", "/dev/null", "--seconds", "x"} << 2
                                              << "Error: invalid number of seconds x (1 to 604800)";
        // Without --port only the "Error: " start of the message is checked.
        QTest::newRow("no port") << QStringList{} << 2 << "Error: ";
        QTest::newRow("port that is none") << QStringList{"--port", "/nonexistent/ttyX"} << 3 << "Error: failed to open";
    }
    void watchUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const TToolRun r = RunTool(QStringLiteral("zentactl"), QStringList{"watch"} + args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.startsWith(error), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
};

ZTEST_REGISTER(TestIdentEndToEnd)
#include "tst_identendtoend.moc"
