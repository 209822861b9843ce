// The Bluetooth, barcode and LEGIC pages end to end: zentactl reads a reader simulator of
// every type into a document and sends that document to a fresh simulator of the same type,
// over the real serial port. What each reader type is asked and sent follows its groups, and
// a configuration that differs from the defaults arrives back unchanged.
#include "TestRegistry.h"

#include "FlowTestKit.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The simulator's store, one "code+payload" line per entry.
QStringList StoreLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty())
            lines << QString::fromLatin1(l.trimmed());
    return lines;
}

// The lines of the three pages' commands and the shared byte.
QStringList PageLines(const QStringList &store)
{
    static const QRegularExpression own("^(040[0-7]|041[1-4]|046[0-2]|048[0-2]|0420)");
    return store.filter(own);
}

QStringList Commands(QProcess &sim)
{
    QStringList out;
    for (const QString &l : Logged(sim))
        out << l.trimmed();
    return out;
}

// Settings of the three pages that differ from the defaults and survive the controls.
QByteArray NonDefaultState(int type)
{
    const bool zenta = type == 9 || type == 10;
    QByteArray s;
    // LEGIC on only where there is LEGIC; the other pages' bits as a fresh reader has them.
    s += zenta ? "042070\n" : "042030\n";
    s += "048005\n";
    s += "048100" "03400A03AABBCC" "000000000000000000" "07\n";
    s += "048101" "01500000" "000000000000000000000000" "05\n";
    s += "048102" "00000000" "000000000000000000000000" "00\n";
    s += "048200" "030300000002\n";
    s += "048201" "022110000800\n";
    s += "048202" "043002014001\n";
    s += "040001\n" "0401Gate 7\n" "040242\n" "040301\n" "0404L\n" "0405FC\n" "0406FE\n" "0407012C\n";
    s += "04111234\n" "0412CAFEBABE\n" "0413010203040506\n" "04145769\n";
    s += "046017\n" "04612349443D0000000000\n" "0462850000000000000000\n";
    return s;
}

} // namespace

class TestIdentPagesEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void readAndSendBack_data()
    {
        QTest::addColumn<int>("type");
        for (int type = 1; type <= 10; ++type)
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << type;
    }
    void readAndSendBack()
    {
        QFETCH(int, type);
        const bool zenta = type == 9 || type == 10;
        const bool traxId = type >= 5 && type <= 8;
        const bool scanner = zenta || type == 1 || type == 2 || type == 5 || type == 6;
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.txt"));
        WriteAll(source, NonDefaultState(type));
        const QStringList wanted = PageLines(StoreLines(source));
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));
        const QStringList simArgs{"--type", QString::number(type), "--dump"};

        QStringList reads;
        {
            TReaderSimProcess sim;
            QVERIFY(sim.start(simArgs + QStringList{"--state", source}));
            const TToolRun r = RunTool(QStringLiteral("zentactl"), {"read", "--port", sim.device(), "-o", doc});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            reads = Commands(sim.process());
        }
        // What the reader is asked for.
        const QStringList legicReads{"0480", "048100", "048101", "048102", "048200", "048201", "048202"};
        for (const QString &c : legicReads)
            QCOMPARE(reads.contains(c), zenta);
        QCOMPARE(reads.filter(QRegularExpression("^048")).isEmpty(), !zenta);
        for (const char *c : {"0400", "0401", "0402", "0403", "0404", "0405", "0406", "0407"})
            QVERIFY2(reads.contains(QLatin1String(c)), c);
        for (const char *c : {"0411", "0412", "0413", "0414"})
            QCOMPARE(reads.contains(QLatin1String(c)), traxId);
        QVERIFY(!reads.contains(QStringLiteral("041A")));
        for (const char *c : {"0460", "0461", "0462"})
            QCOMPARE(reads.contains(QLatin1String(c)), scanner);

        // The document sent to a fresh reader of the same type.
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        TReaderSimProcess sim;
        QVERIFY(sim.start(simArgs + QStringList{"--state", target}));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"send", doc, "--port", sim.device()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList sent = Commands(sim.process());
        QCOMPARE(sent.filter(QRegularExpression("^048")).isEmpty(), !zenta);
        if (zenta) {
            // In the page's order, before the shared byte that carries its bit.
            const QStringList legic = sent.filter(QRegularExpression("^048"));
            QCOMPARE(legic.size(), 7);
            QCOMPARE(legic.first(), QStringLiteral("048005"));
            QVERIFY2(sent.indexOf(legic.last()) < sent.indexOf(QRegularExpression("0420.*")), qPrintable(sent.join(" ")));
        }
        QCOMPARE(sent.filter(QRegularExpression("^041[1-4]")).size(), traxId ? 4 : 0);
        QCOMPARE(sent.filter(QRegularExpression("^046")).size(), scanner ? 3 : 0);
        QCOMPARE(sent.filter(QRegularExpression("^0420")).size(), 1);

        // Everything the reader learned is what the first reader held, for every page
        // command the type has; what the type does not have stays at the fresh defaults.
        const QStringList got = PageLines(StoreLines(target));
        QStringList expected;
        for (const QString &line : wanted) {
            const QString code = line.left(4);
            const bool has = (code.startsWith("048") ? zenta
                              : code.startsWith("041") ? traxId
                              : code.startsWith("046") ? scanner
                                                       : true);
            if (has)
                expected << line;
        }
        for (const QString &line : expected)
            QVERIFY2(got.contains(line), qPrintable(line + " not in " + got.join(' ')));
    }
};

ZTEST_REGISTER(TestIdentPagesEndToEnd)
#include "tst_identpages_e2e.moc"
