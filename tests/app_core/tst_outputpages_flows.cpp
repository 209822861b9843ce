// The output pages end to end: zentactl reads a reader whose serial output, Wiegand,
// magstripe and LED settings differ from the defaults, sends the document to a fresh reader,
// and that reader then holds the same payloads, for every reader type in its protocol.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "util/UTools.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList StoreLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The stored line of a command in a --state file.
QString Stored(const QStringList &lines, const QString &code)
{
    for (const QString &l : lines)
        if (l.startsWith(code))
            return l.trimmed();
    return QString();
}

// Settings as a reader reports them and the pages show them unchanged: prefix STX "AB",
// suffix CR LF, decimal, left aligned 32 bits from bit 4; Wiegand on with parity, source,
// 26 bits, prefix, suffix and facility code; magstripe off with sentinels, clocks, ten digits
// and hex prefix and suffix; LED in remote mode with every situation coloured, the remote
// beep only (2), brightness 75 and an OSDP idle colour the model does not show.
const QString Serial = "0501172004" "03024142" + QString(14, '0') + "02" "0D0A" + QString(16, '0');
const QString Wiegand = "05020F001A0204000A02000308" "00C8";
const QString Magstripe = "05030A10002808" "05" "12ABC00000000000" "02" "F100";
const QString Led = "020100418203024B4B4B05";
// An OSDP reader: the host drives the LED, the idle colour is magenta (pink in the list).
const QString LedOsdp = "020180" "01" "C0" "42" "02" "4B4B4B" "05";

} // namespace

class TestOutputPagesFlows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void readThenSendGivesBackPayloads_data()
    {
        QTest::addColumn<int>("type");
        for (int type = 1; type <= 10; ++type)
            QTest::newRow(qPrintable(ModelName(uint8_t(type)))) << type;
    }
    void readThenSendGivesBackPayloads()
    {
        QFETCH(int, type);
        const bool osdp = IsOsdpModel(uint8_t(type));
        const QString protocol = osdp ? QStringLiteral("osdp") : QStringLiteral("standard");
        const QString led = osdp ? LedOsdp : Led;
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.txt"));
        WriteAll(source, QStringList{Serial, Wiegand, Magstripe, led}.join('\n').toLatin1() + '\n');
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));
        {
            TReaderSimProcess sim;
            QVERIFY(sim.start({"--type", QString::number(type), "--protocol", protocol, "--state", source}));
            const TToolRun r = RunTool(QStringLiteral("zentactl"),
                                       {"read", "--port", sim.device(), "--protocol", protocol, "-o", doc});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }

        // A fresh reader of the same type.
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        WriteAll(target, QByteArray());
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", QString::number(type), "--protocol", protocol, "--state", target, "--dump"}));
        const QStringList defaults = StoreLines(target).isEmpty() ? QStringList() : StoreLines(target);
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"send", doc, "--port", sim.device(), "--protocol", protocol});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList sent = Logged(sim.process());
        const QStringList stored = StoreLines(target);

        QCOMPARE(sent.filter(QRegularExpression("^\\s*0501")).size(), 1);
        QCOMPARE(Stored(stored, "0501"), Serial);
        QCOMPARE(Stored(stored, "0201"), led);
        if (osdp) {
            // An OSDP reader has neither output: nothing is sent, the fresh reader keeps its own.
            QVERIFY(sent.filter(QRegularExpression("^\\s*050[23]")).isEmpty());
            QCOMPARE(Stored(stored, "0502"), QString("0502" + QString(26, '0')));
            QCOMPARE(Stored(stored, "0503"), QString("0503" "0600000000000000000000000000000000"));
        } else {
            QCOMPARE(Stored(stored, "0502"), Wiegand);
            QCOMPARE(Stored(stored, "0503"), Magstripe);
        }
    }
};

ZTEST_REGISTER(TestOutputPagesFlows)
#include "tst_outputpages_flows.moc"
