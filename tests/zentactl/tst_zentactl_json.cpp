// zentactl in scripts: --json prints one object on stdout and nothing else, --quiet keeps
// stderr empty on success, --verbose shows the commands on the wire with the password masked.
// Against readersim on a pseudo-terminal, with a locked reader so every verb that talks to
// it has a password it must not print.
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const char *const kPassword = "Geheim-42";

} // namespace

class TestZentactlJson : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FDoc;         // a document read from a locked reader (holds its password)
    QString FKeys;        // a key update file
    QString FPasswordFile;

    // Replaces {port}, {doc}, {keys}, {dir} and {pwfile} in a row's arguments.
    QStringList expand(const QStringList &args, const QString &port) const
    {
        QStringList out;
        for (QString a : args) {
            a.replace(QLatin1String("{port}"), port);
            a.replace(QLatin1String("{doc}"), FDoc);
            a.replace(QLatin1String("{keys}"), FKeys);
            a.replace(QLatin1String("{dir}"), FDir.path());
            a.replace(QLatin1String("{pwfile}"), FPasswordFile);
            out << a;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
        QVERIFY(FDir.isValid());
        FPasswordFile = FDir.filePath(QStringLiteral("password"));
        QFile pw(FPasswordFile);
        QVERIFY(pw.open(QIODevice::WriteOnly));
        pw.write(QByteArray(kPassword) + '\n');
        pw.close();
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--password", kPassword}, &error), qPrintable(error));
        FDoc = FDir.filePath(QStringLiteral("reader.rcf"));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"read", "--port", sim.device(), "--password-file", FPasswordFile, "-o", FDoc});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        FKeys = FDir.filePath(QStringLiteral("keys.zkey"));
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"keys", "new", "-o", FKeys}).exitCode, 0);
    }

    // Every verb that reports something: with --json stdout is one line holding one object with
    // the fields its help names, and the password is nowhere in it.
    void json_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("array");  // the field holding an array of objects, if any
        QTest::addColumn<QStringList>("itemFields");
        const QStringList reader{"port", "model", "firmware", "serialNumber"};
        QTest::newRow("identify") << QStringList{"identify", "--port", "{port}"} << 0
                                  << QStringList{"port", "model", "readerType", "firmware", "protocol", "address", "capabilities",
                                                 "features", "bleModule", "legicModule", "serialNumber"}
                                  << QString() << QStringList{};
        QTest::newRow("ports") << QStringList{"ports"} << 0 << QStringList{"ports"} << "ports" << QStringList{"port", "description"};
        QTest::newRow("discover") << QStringList{"discover", "--port", "{port}"} << 0 << QStringList{"readers"} << "readers"
                                  << QStringList{"port", "protocol", "baud", "address", "model", "firmware"};
        QTest::newRow("show") << QStringList{"show", "{doc}"} << 0 << QStringList{"file", "pages"} << "pages"
                              << QStringList{"page", "defaults", "fields"};
        QTest::newRow("diff equal") << QStringList{"diff", "{doc}", "{doc}"} << 0
                                    << QStringList{"left", "right", "equal", "differences"} << QString() << QStringList{};
        QTest::newRow("diff reader") << QStringList{"diff", "{doc}", "--port", "{port}", "--password-file", "{pwfile}"} << 0
                                     << QStringList{"left", "right", "equal", "differences"} << QString() << QStringList{};
        QTest::newRow("read") << QStringList{"read", "--port", "{port}", "--password-file", "{pwfile}", "-o", "{dir}/out.rcf"} << 0
                              << (QStringList{"file"} + reader) << QString() << QStringList{};
        QTest::newRow("send") << QStringList{"send", "{doc}", "--port", "{port}", "--password-file", "{pwfile}"} << 0
                              << (QStringList{"file"} + reader) << QString() << QStringList{};
        QTest::newRow("keys send") << QStringList{"keys", "send", "{keys}", "--port", "{port}", "--password-file", "{pwfile}"} << 0
                                   << (QStringList{"file", "commands"} + reader) << QString() << QStringList{};
    }
    void json()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, fields);
        QFETCH(QString, array);
        QFETCH(QStringList, itemFields);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--password", kPassword}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), expand(args, sim.device()) << QStringLiteral("--json"));
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        // One line, one object, nothing else on stdout.
        QVERIFY2(r.out.endsWith(QLatin1Char('\n')) && r.out.count(QLatin1Char('\n')) == 1, qPrintable(r.out));
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &parse);
        QVERIFY2(parse.error == QJsonParseError::NoError && doc.isObject(), qPrintable(r.out));
        const QJsonObject o = doc.object();
        for (const QString &f : fields)
            QVERIFY2(o.contains(f), qPrintable(f + QStringLiteral(" missing in ") + r.out));
        if (!array.isEmpty()) {
            const QJsonArray items = o.value(array).toArray();
            // "ports" may find none on a machine without serial ports; the others find one.
            if (array != QLatin1String("ports"))
                QVERIFY2(!items.isEmpty(), qPrintable(r.out));
            for (const QJsonValue &item : items)
                for (const QString &f : itemFields)
                    QVERIFY2(item.toObject().contains(f), qPrintable(f + QStringLiteral(" missing in ") + r.out));
        }
        QVERIFY2(!r.out.contains(QLatin1String(kPassword)), qPrintable(r.out));
        QVERIFY2(!r.err.contains(QLatin1String(kPassword)), qPrintable(r.err));
    }

    // --quiet: a verb that succeeds leaves stderr empty, whatever progress and information it
    // prints otherwise; the result on stdout stays.
    void quiet_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("output");  // something on stdout
        QTest::newRow("read to stdout") << QStringList{"read", "--port", "{port}", "--password-file", "{pwfile}", "-o", "-"} << true;
        QTest::newRow("read json") << QStringList{"read", "--port", "{port}", "--password-file", "{pwfile}", "-o", "{dir}/q.rcf", "--json"}
                                   << true;
        QTest::newRow("send json") << QStringList{"send", "{doc}", "--port", "{port}", "--password-file", "{pwfile}", "--json"} << true;
        QTest::newRow("keys send") << QStringList{"keys", "send", "{keys}", "--port", "{port}", "--password-file", "{pwfile}"} << true;
        QTest::newRow("keys new --show-key") << QStringList{"keys", "new", "-o", "{dir}/q.zkey", "--force", "--show-key"} << true;
    }
    void quiet()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, output);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--password", kPassword}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), expand(args, sim.device()) << QStringLiteral("--quiet"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QCOMPARE(!r.out.isEmpty(), output);
    }

    // --verbose: every command and reply on stderr, the unlock with its password masked; stdout
    // keeps the result only.
    void verboseMasksUnlock()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--password", kPassword}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"read", "--port", sim.device(), "--password-file", FPasswordFile,
                                                               "-o", FDir.filePath(QStringLiteral("v.rcf")), "--verbose", "--json"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("> 0102")), qPrintable(r.err));
        QVERIFY2(lines.contains(QStringLiteral("< 0102ORVAN ZENTA v174")), qPrintable(r.err));
        QVERIFY2(lines.contains(QStringLiteral("> 01FF") + QString(int(qstrlen(kPassword)), QLatin1Char('*'))), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String(kPassword)), qPrintable(r.err));
        QVERIFY(QJsonDocument::fromJson(r.out.toUtf8()).isObject());
        // Both at once say nothing clear.
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"identify", "--port", sim.device(), "--quiet", "--verbose"}).exitCode, 2);
    }

    // A result that is no document cannot share stdout with one.
    void jsonWithDocumentOnStdout()
    {
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"read", "--port", "/dev/ttyUSB9", "-o", "-", "--json"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
    }
};

ZTEST_REGISTER(TestZentactlJson)
#include "tst_zentactl_json.moc"
