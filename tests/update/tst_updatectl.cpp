// zentactl's update verbs and the usage report of "zentactl send --report-usage", run as
// programs against the HTTPS server of this test (and the reader simulator for the send).
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "UpdateTestKit.h"
#include "update/UVersionUpdate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace updatetest;

namespace {

// Request paths are compared byte for byte with the keys of Routes, so these must match exactly
// what the tool asks for under the server root.
QByteArray VersionPath() { return "/uploads/Software/" + VersionFileName().toLatin1(); }
QByteArray InstallerPath() { return "/uploads/Software/" + InstallerName().toLatin1(); }

// A 200 OK route whose Content-Length is the body's own size.
TTestRoute Text(const QByteArray &body)
{
    TTestRoute r;
    r.Body = body;
    return r;
}

} // namespace

// init gives every test row a fresh server with the shared certificate, and cleanup destroys it,
// so Routes, Requests and Connections always start empty.
class TestUpdateCtl : public QObject {
    Q_OBJECT

    std::unique_ptr<THttpsTestServer> server;

private slots:
    void initTestCase()
    {
        // Missing tool or simulator binaries fail the whole run at once rather than each test
        // separately.
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
        QVERIFY2(!ServerCert().CertFile.isEmpty(), "the test certificates could not be made (openssl)");
    }

    void init()
    {
        // The server listens on a new free port for each row, so BaseUrl must be read after init.
        server = std::make_unique<THttpsTestServer>(ServerCert());
        QVERIFY(server->Start());
    }

    void cleanup() { server.reset(); }

    // The version zentactl names is the one the check compares with the published one.
    void version()
    {
        // The version query must answer without any request reaching the server.
        const TCtlRun r = RunZentactl({"--version"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("zentactl ") + OwnVersion() + QLatin1Char('\n'));
        QVERIFY(server->Requests.isEmpty());
    }

    // The build's own version is 1.0.0 (the top CMakeLists.txt).
    // The server's text reaches the terminal only as printable characters.
    void check_data()
    {
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("available");
        QTest::addColumn<bool>("exitCodeOption");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("json");
        // published is the raw file body, and shown is what the tool must print after trimming,
        // with control bytes written as two hex digits in angle brackets. For example, "1.01\r\n"
        // shows as 1.01 and, being above the own 1.0.0, counts as an update.
        QTest::newRow("up to date") << QByteArray("1.0\n") << "1.0" << "no" << false << 0 << false;
        QTest::newRow("newer version") << QByteArray("1.01\r\n") << "1.01" << "yes" << false << 0 << false;
        QTest::newRow("older version") << QByteArray("0.99") << "0.99" << "no" << false << 0 << false;
        QTest::newRow("escape sequences") << QByteArray("1.0\x1B[2J\x1B]0;owned\x07") << "1.0<1B>[2J<1B>]0;owned<07>" << "no"
                                          << false << 0 << false;
        // --exit-code: 10 only when there is an update, so a script can tell it from a failure (1).
        QTest::newRow("--exit-code, up to date") << QByteArray("1.0\n") << "1.0" << "no" << true << 0 << false;
        // Only this combination, --exit-code with a newer version, expects exit code 10; every
        // other check row expects 0.
        QTest::newRow("--exit-code, newer version") << QByteArray("1.01\r\n") << "1.01" << "yes" << true << 10 << false;
        QTest::newRow("--exit-code, older version") << QByteArray("0.99") << "0.99" << "no" << true << 0 << false;
        // --json: the same three facts as one object, alone on stdout.
        QTest::newRow("--json, newer version") << QByteArray("1.01\r\n") << "1.01" << "yes" << false << 0 << true;
        QTest::newRow("--json, escape sequences") << QByteArray("1.0\x1B[2J") << "1.0<1B>[2J" << "no" << false << 0 << true;
        QTest::newRow("--json --exit-code, newer version") << QByteArray("1.01") << "1.01" << "yes" << true << 10 << true;
    }
    void check()
    {
        QFETCH(QByteArray, published);
        QFETCH(QString, shown);
        QFETCH(QString, available);
        QFETCH(bool, exitCodeOption);
        QFETCH(int, exitCode);
        QFETCH(bool, json);
        server->Routes.insert(VersionPath(), Text(published));
        // Points the tool at this server and trusts its self-signed certificate, so any failure
        // here comes from the version text, not from the connection.
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QStringList args{"update", "check"};
        if (exitCodeOption)
            args << QStringLiteral("--exit-code");
        if (json)
            args << QStringLiteral("--json");
        const TCtlRun r = RunZentactl(args);
        // On a wrong exit code the tool's stderr is shown as the failure message.
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        if (json) {
            // JSON output must be exactly one line ending in a newline.
            QVERIFY2(r.out.endsWith(QLatin1Char('\n')) && r.out.count(QLatin1Char('\n')) == 1, qPrintable(r.out));
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QCOMPARE(o.value(QStringLiteral("ownVersion")).toString(), QStringLiteral("1.0.0"));
            QCOMPARE(o.value(QStringLiteral("publishedVersion")).toString(), shown);
            QCOMPARE(o.value(QStringLiteral("updateAvailable")).toBool(), available == QLatin1String("yes"));
            // The type is checked because toBool on a missing or non-boolean value returns false
            // and would let the "no" rows pass.
            QVERIFY(o.value(QStringLiteral("updateAvailable")).isBool());
            return;
        }
        // Empty lines are dropped and each line is simplified, so column padding in the text
        // output does not matter.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].simplified(), QStringLiteral("Own version: 1.0.0"));
        QCOMPARE(lines[1].simplified(), QStringLiteral("Published version: ") + shown);
        QCOMPARE(lines[2].simplified(), QStringLiteral("Update available: ") + available);
        // Every output character must be printable or a newline, and a failure names the offending
        // code in hex.
        for (QChar c : r.out)
            QVERIFY2(c == QLatin1Char('\n') || c.isPrint(), qPrintable(QString::number(c.unicode(), 16)));
    }

    void checkFails_data()
    {
        // Row 4 is an unreadable version that contains control bytes, which must appear escaped
        // inside the quoted message.
        QTest::addColumn<int>("how");  // 0 unreachable, 1 untrusted, 2 plain HTTP, 3 unreadable version
        QTest::addColumn<QString>("reason");
        QTest::newRow("unreachable server") << 0 << "cannot reach the update server";
        QTest::newRow("untrusted certificate") << 1 << "certificate is not trusted";
        QTest::newRow("plain HTTP address") << 2 << "does not begin with https://";
        QTest::newRow("unreadable version") << 3 << "cannot be read";
        QTest::newRow("unreadable version with escape sequences") << 4 << "\"<1B>]0;owned<07>latest\" cannot be read";
    }
    void checkFails()
    {
        QFETCH(int, how);
        QFETCH(QString, reason);
        // Rows 3 and 4 serve unreadable text, while the others serve a valid "1.0", so those rows
        // can fail only through the connection or the address.
        server->Routes.insert(VersionPath(), Text(how == 3 ? "latest" : how == 4 ? "\x1B]0;owned\x07latest" : "1.0"));
        QString url = server->BaseUrl();
        QString ca = ServerCert().CertFile;
        if (how == 0)
            url = QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort());
        else if (how == 1)
            ca.clear();
        else if (how == 2)
            url.replace(QStringLiteral("https://"), QStringLiteral("http://"));
        TUpdateEnv env(url, ca);
        const TCtlRun r = RunZentactl({"update", "check"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QLatin1String("Error: software update check failed")), qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        // The error must be a single line with no raw escape byte.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(!r.err.contains(QChar(0x1B)));
    }

    void download()
    {
        // A 200000-byte body must be saved under InstallerName in the given folder, with the
        // file's native path printed as the only output.
        const QByteArray body(200000, 'i');
        server->Routes.insert(InstallerPath(), Text(body));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QTemporaryDir dir;
        const TCtlRun r = RunZentactl({"update", "download", "-o", dir.path()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString target = dir.filePath(InstallerName());
        QCOMPARE(r.out.trimmed(), QDir::toNativeSeparators(target));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
    }

    void downloadFails_data()
    {
        QTest::addColumn<int>("how");  // 0 truncated, 1 untrusted, 2 not found, 3 no folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated") << 0 << 1 << "Error: failed to download software update: ";
        QTest::newRow("untrusted certificate") << 1 << 1 << "Error: failed to download software update: the update server's certificate";
        QTest::newRow("not found") << 2 << 1 << "Error: failed to download software update: the update server answered 404";
        QTest::newRow("no such folder") << 3 << 1 << "Error: folder ";
    }
    void downloadFails()
    {
        QFETCH(int, how);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Announces 200000 bytes but sends 100000 before closing. Row 2 inserts no route, so the
        // server answers 404, and row 1 trusts no extra CA.
        TTestRoute route = Text(QByteArray(200000, 'i'));
        route.SendOnly = 100000;
        if (how != 2)
            server->Routes.insert(InstallerPath(), route);
        TUpdateEnv env(server->BaseUrl(), how == 1 ? QString() : ServerCert().CertFile);
        QTemporaryDir dir;
        // Row 3 names a subfolder that does not exist, so the final isEmpty check also shows the
        // tool did not create it.
        const QString out = how == 3 ? dir.filePath(QStringLiteral("missing")) : dir.path();
        const TCtlRun r = RunZentactl({"update", "download", "-o", out});
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        // Every failure must leave the folder empty, with no partial installer.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // Argument errors exit with 2 and help exits with 0, and none of these may send a request.
        QTest::newRow("no action") << QStringList{"update"} << 2;
        QTest::newRow("unknown action") << QStringList{"update", "install"} << 2;
        QTest::newRow("download without folder") << QStringList{"update", "download"} << 2;
        QTest::newRow("--exit-code with download") << QStringList{"update", "download", "-o", ".", "--exit-code"} << 2;
        QTest::newRow("help") << QStringList{"update", "--help"} << 0;
    }
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        const TCtlRun r = RunZentactl(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(server->Requests.isEmpty());
        if (exitCode == 2)
            QVERIFY2(r.err.startsWith(QLatin1String("Error: ")), qPrintable(r.err));
    }

    // A send reports only when asked to, and then with the reader's identity and the usage
    // texts of the pages of the document, as the server received them.
    void sendReportsUsage_data()
    {
        QTest::addColumn<bool>("report");
        QTest::newRow("--report-usage") << true;
        QTest::newRow("without") << false;
    }
    void sendReportsUsage()
    {
        QFETCH(bool, report);
        // Answers the report POST with "OK", with Content-Length matching the body.
        server->Routes.insert("/uploads/php/reportuse.php", Text("OK"));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("site.ini"));
        QFile f(doc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A minimal document of one section, whose flag value decides which technologies the
        // report lists as switched on.
        f.write("[FrameLowFreq]\r\nEnableFlagsLF=5\r\n");
        f.close();
        TReaderSimProcess sim;
        QString error;
        // The simulator's type, firmware and serial come back in the report: the serial as the
        // same hex text, and firmware 0x1A4 as "v1A4".
        QVERIFY2(sim.start({"--type", "1", "--fw", "0x1A4", "--serial", "00112233445566778899AABBCCDDEEFF"}, &error),
                 qPrintable(error));
        QStringList args{"send", doc, "--port", sim.device()};
        if (report)
            args << "--report-usage";
        const TCtlRun r = RunZentactl(args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        if (!report) {
            // Without the option the server must see no connection at all, not merely no request.
            QCOMPARE(server->Connections, 0);
            return;
        }
        QCOMPARE(server->Requests.size(), 1);
        const QList<QPair<QString, QByteArray>> fields = FormFields(server->Requests.first());
        // The four fields must arrive in this order, so the comparison is by position.
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], (QPair<QString, QByteArray>("serno", "00112233445566778899AABBCCDDEEFF")));
        QCOMPARE(fields[1], (QPair<QString, QByteArray>("model", "ORVAN Vosk")));
        QCOMPARE(fields[2], (QPair<QString, QByteArray>("version", "v1A4")));
        QCOMPARE(fields[3].first, QStringLiteral("reportuse"));
        // Every page reports its switches in page order; the technologies page's follow the
        // pages before it, and EnableFlagsLF=5 switches on the first and the third of them.
        QVERIFY2(fields[3].second.startsWith("BLE:"), fields[3].second.constData());
        QVERIFY2(fields[3].second.contains(";QB:1;TK40:0;EM4200:1;"), fields[3].second.constData());
        // The usage text must contain no double quote character.
        QVERIFY(!fields[3].second.contains('"'));
    }
};

ZTEST_REGISTER(TestUpdateCtl)
#include "tst_updatectl.moc"
