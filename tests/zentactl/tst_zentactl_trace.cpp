// The traces that "zentactl --trace FILE.pcap" writes, read by tshark with the tool's Wireshark
// dissector: every record decoded with its direction and link, OSDP packets with their address
// and a good CRC, the commands named, secrets shown as masked, and the bootloader's frames of a
// firmware update with good CRCs. Against readersim on a pseudo-terminal, in both protocols.
#include "TestRegistry.h"

#include "FirmwareTestKit.h"
#include "LinkTestKit.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// The dissector the build wrote.
QString dissectorPath()
{
    // An empty result means no script exists at that path; initTestCase fails on it, and decode
    // builds its lua_script argument from this path.
    const QString dir = qEnvironmentVariable("ZENTA_BUILD_DIR");
    const QString path = dir + QStringLiteral("/wireshark/zenta.lua");
    return QFile::exists(path) ? path : QString();
}

// The number of records in a pcap file (-1 when it is no pcap file).
int pcapRecords(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = f.readAll();
    // Only the little-endian pcap layout is accepted: the 24-byte global header must start with
    // this magic read little-endian, so a file in the other byte order or a pcapng file counts as
    // no pcap.
    if (all.size() < 24 || qFromLittleEndian<quint32>(all.constData()) != 0xA1B2C3D4u)
        return -1;
    int count = 0;
    // Each record is a 16-byte header, whose bytes 8..11 hold the captured length, followed by
    // that many bytes. For example, 24 + (16+40) + (16+10) = 106 bytes walks at from 24 to 80 to
    // 106 and gives 2.
    qsizetype at = 24;
    while (at + 16 <= all.size()) {
        const quint32 incl = qFromLittleEndian<quint32>(all.constData() + at + 8);
        at += 16 + incl;
        ++count;
    }
    // A trailing fragment, or a length that runs past the end, leaves at unequal to the size, so a
    // truncated trace gives -1. A bare header gives 0, which the test rejects.
    return at == all.size() ? count : -1;
}

// One decoded record: the fields asked for, by name.
using TRow = QHash<QString, QString>;

// This order is the column order of tshark's output: decode pairs the i-th value of each line with
// the i-th name here.
const QStringList kFields{"zenta.direction", "zenta.link",          "zenta.code",        "zenta.name",
                          "zenta.status",    "zenta.osdp.address",  "zenta.osdp.crc_good", "zenta.boot.command",
                          "zenta.boot.crc_good", "zenta.masked",    "zenta.payload"};

QList<TRow> decode(const QString &pcap, QString *error)
{
    // With -T fields and separator '|', tshark prints one line per record and one value per -e
    // field, and the value is blank when the record lacks that field.
    QStringList args{"-X", QStringLiteral("lua_script:") + dissectorPath(), "-r", pcap, "-T", "fields", "-E", "separator=|"};
    for (const QString &field : kFields)
        args << "-e" << field;
    QProcess p;
    p.start(QStringLiteral("tshark"), args);
    // A timeout after 60 s or a non-zero exit returns no rows, with tshark's stderr as the error,
    // so the caller fails on that error.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    // tshark's own notes on running as root are no fault of the dissector.
    QStringList problems;
    // Every other non-blank stderr line goes into the error, and the test requires the error to be
    // empty, so a dissector warning fails the test even when tshark exits 0.
    for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.contains(QLatin1String("dangerous")))
            problems << line;
    *error = problems.join(QLatin1Char('\n'));
    QList<TRow> rows;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList values = line.split(QLatin1Char('|'));
        TRow row;
        // A line with fewer values than fields leaves the missing names out of the row, and
        // value() then reads them as blank, the same as an absent field.
        for (int i = 0; i < kFields.size() && i < values.size(); ++i)
            row.insert(kFields[i], values[i]);
        rows << row;
    }
    return rows;
}

// A boolean field counts as true when printed either as 1 or as true in any letter case; anything
// else, a blank field included, is false.
bool isTrue(const QString &v) { return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

} // namespace

class TestZentactlTrace : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        // Missing prerequisites fail the whole test case instead of skipping it, so a run without
        // them cannot pass.
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
        if (dissectorPath().isEmpty())
            QFAIL("the Wireshark dissector must be built ($ZENTA_BUILD_DIR/wireshark/zenta.lua)");
        if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty())
            QFAIL("tshark is not installed (./test installs it)");
    }

    void dissectorDecodesEveryRecord_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("job");
        // This gives eight rows, each of the four jobs against each protocol, named like "keys
        // osdp". The tag built from them keeps each row's files apart in the shared temporary
        // directory.
        for (const char *protocol : {"standard", "osdp"})
            for (const char *job : {"read", "send", "keys", "firmware"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(job), QLatin1String(protocol))))
                    << QString::fromLatin1(protocol) << QString::fromLatin1(job);
    }

    void dissectorDecodesEveryRecord()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, job);
        const bool osdp = protocol == QLatin1String("osdp");
        const QString tag = protocol + QLatin1Char('-') + job;
        const QString trace = FDir.filePath(tag + QStringLiteral(".pcap"));

        // The sim and the tool get the same protocol and password. For OSDP they also get the same
        // address 5, which every decoded OSDP record is later compared with.
        QStringList simArgs{"--type", "9", "--protocol", protocol, "--password", "Geheim42"};
        // With --trace, zentactl writes the pcap under test to a file named after the protocol and
        // the job.
        QStringList link{"--protocol", protocol, "--password", "Geheim42", "--trace", trace};
        if (osdp) {
            simArgs << "--address" << "5";
            link << "--address" << "5";
        }
        TReaderSimProcess sim;
        QVERIFY(sim.start(simArgs));
        // The port is the sim's pseudo-terminal device, which is only known once the sim has
        // started.
        link << "--port" << sim.device();

        QStringList args;
        if (job == QLatin1String("read")) {
            args = QStringList{"read", "-o", FDir.filePath(tag + QStringLiteral(".rcf"))} + link;
        } else if (job == QLatin1String("send")) {
            const QString doc = FDir.filePath(tag + QStringLiteral(".rcf"));
            TToolRun made = RunTool(QStringLiteral("zentactl"), {"new", "--model", "9", "-o", doc});
            QVERIFY2(made.exitCode == 0, qPrintable(made.err));
            args = QStringList{"send", doc, "--remove-password"} + link;
        } else if (job == QLatin1String("keys")) {
            const QString keys = FDir.filePath(tag + QStringLiteral(".zkey"));
            TToolRun made = RunTool(QStringLiteral("zentactl"), {"keys", "new", "-o", keys});
            QVERIFY2(made.exitCode == 0, qPrintable(made.err));
            args = QStringList{"keys", "send", keys} + link;
        } else {
            const QString image = FDir.filePath(tag + QStringLiteral(".qfw"));
            QVERIFY(TTestImage::Make(6, 48).Save(image));
            args = QStringList{"firmware", image} + link;
        }
        // A firmware run is the longest job, so the limit is 120 s, and the trace is only examined
        // after the tool has exited with 0.
        const TToolRun run = RunTool(QStringLiteral("zentactl"), args, 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const int records = pcapRecords(trace);
        QVERIFY2(records > 0, "the trace is no pcap file");
        QString error;
        const QList<TRow> rows = decode(trace, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The dissector must yield exactly one row per record counted in the file itself, so a
        // record that tshark drops or splits shows up as a mismatch.
        QCOMPARE(rows.size(), records);

        QSet<QString> directions, codes, bootCommands;
        bool passwordMasked = false, keyMasked = false;
        int bootFrames = 0;
        for (const TRow &row : rows) {
            // Every record decoded: a direction and a link, and nothing the dissector could not name.
            QVERIFY2(!row.value("zenta.direction").isEmpty() && !row.value("zenta.link").isEmpty(),
                     qPrintable(QStringList(row.values()).join(QLatin1Char('|'))));
            directions << row.value("zenta.direction");
            // The checks below use link 0 only with the standard protocol, link 1 only with OSDP,
            // and link 2 for bootloader frames. A blank link would read as 0, but the check above
            // already rules it out.
            const int link = row.value("zenta.link").toInt();
            if (!row.value("zenta.code").isEmpty()) {
                const QString code = row.value("zenta.code");
                codes << code;
                QVERIFY2(row.value("zenta.name") != QLatin1String("unknown command"), qPrintable(code));
                if (code == QLatin1String("0x01ff") && isTrue(row.value("zenta.masked")))
                    passwordMasked = true;
                if (code == QLatin1String("0x02a0") && isTrue(row.value("zenta.masked")))
                    keyMasked = true;
                // This is checked on every record that has a command code, in every job, since
                // every job's trace must contain the password unlock.
                QVERIFY2(!row.value("zenta.payload").contains(QLatin1String("Geheim42")), "a password in clear");
            }
            if (link == 1) {
                QVERIFY(osdp);
                QCOMPARE(row.value("zenta.osdp.address"), QStringLiteral("5"));
                QVERIFY2(isTrue(row.value("zenta.osdp.crc_good")), qPrintable(row.value("zenta.osdp.crc_good")));
            }
            if (link == 0)
                QVERIFY(!osdp);
            // Only link 2 records that carry a boot CRC field count as bootloader frames, and each
            // of them must have a good CRC.
            if (link == 2 && !row.value("zenta.boot.crc_good").isEmpty()) {
                ++bootFrames;
                QVERIFY(isTrue(row.value("zenta.boot.crc_good")));
                bootCommands << row.value("zenta.boot.command");
            }
        }
        // The set must hold exactly these two values: both directions were seen, and no third
        // value appeared.
        QCOMPARE(directions, (QSet<QString>{"0", "1"}));
        QVERIFY(codes.contains(QStringLiteral("0x0102"))); // the identification, named
        QVERIFY2(passwordMasked, "the unlock with the password is not shown as masked");
        // Each job must show, by its code, the command that did its work.
        if (job == QLatin1String("read"))
            QVERIFY(codes.contains(QStringLiteral("0x0440")));
        if (job == QLatin1String("send"))
            QVERIFY(codes.contains(QStringLiteral("0x02f1")));
        if (job == QLatin1String("keys"))
            QVERIFY2(keyMasked, "the key update lines are not shown as masked");
        if (job == QLatin1String("firmware")) {
            QVERIFY2(bootFrames > 0, "no bootloader frame decoded");
            // erase (5) and a data record (3) sent, and the bootloader's replies
            QVERIFY(bootCommands.contains(QStringLiteral("0x05")));
            QVERIFY(bootCommands.contains(QStringLiteral("0x03")));
        }
    }
};

ZTEST_REGISTER(TestZentactlTrace)
#include "tst_zentactl_trace.moc"
