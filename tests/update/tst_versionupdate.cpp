// The update check, the installer download and the usage report against a real HTTPS server in
// this process, with a self-signed certificate the tool is told to trust. What matters most is
// what the tool refuses: an untrusted certificate, a plain-HTTP address or redirect, and an
// installer that did not arrive whole.
#include "TestRegistry.h"

#include "UpdateTestKit.h"
#include "update/UVersionUpdate.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>

using namespace updatetest;

namespace {

QByteArray VersionPath() { return "/uploads/Software/" + VersionFileName().toLatin1(); }
QByteArray InstallerPath() { return "/uploads/Software/" + InstallerName().toLatin1(); }

TTestRoute Text(const QByteArray &body)
{
    TTestRoute r;
    r.Body = body;
    return r;
}

TTestRoute RedirectTo(const QString &url)
{
    TTestRoute r;
    r.Status = 302;
    r.Reason = "Found";
    r.Headers.append({"Location", url.toLatin1()});
    return r;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A body of the size of a small installer, not the same byte everywhere.
QByteArray InstallerBody()
{
    QByteArray b;
    for (int i = 0; i < 300000; ++i)
        b.append(char(i * 7 + i / 251));
    return b;
}

} // namespace

class TestVersionUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<THttpsTestServer> server;

    void startServer(const TTestCert &cert)
    {
        server = std::make_unique<THttpsTestServer>(cert);
        QVERIFY(server->Start());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!ServerCert().CertFile.isEmpty(), "the test certificates could not be made (openssl)");
        QVERIFY(!OtherCert().CertFile.isEmpty());
        QVERIFY(!ElsewhereCert().CertFile.isEmpty());
    }

    void init()
    {
        ResetGlobals();
        UpdateConfig() = TUpdateConfig();
        UpdateConfig().RequestTimeout = 10000;
        UpdateConfig().StallTimeout = 10000;
        startServer(ServerCert());
    }

    void cleanup()
    {
        server.reset();
        UpdateConfig() = TUpdateConfig();
        qunsetenv("ZENTA_UPDATE_URL");
        qunsetenv("ZENTA_UPDATE_CA");
        ResetGlobals();
    }

    void names()
    {
        QCOMPARE(VersionFileName(), QStringLiteral("zenta-config_vn.txt"));
#ifdef Q_OS_WIN
        QCOMPARE(InstallerName(), QStringLiteral("zenta-config-install.msi"));
#else
        QCOMPARE(InstallerName(), QStringLiteral("zenta-config-install.deb"));
#endif
        QCOMPARE(UpdateServerUrl(), QString::fromLatin1(DefaultUpdateServer));
        QVERIFY(UpdateServerUrl().startsWith(QLatin1String("https://")));
        UpdateConfig().Server = QStringLiteral("https://mirror.example/orvan");
        QCOMPARE(UpdateServerUrl(), QStringLiteral("https://mirror.example/orvan"));
        qputenv("ZENTA_UPDATE_URL", "https://other.example");
        QCOMPARE(UpdateServerUrl(), QStringLiteral("https://other.example"));
    }

    // The comparison of the own and the published version, each side as the tool meets it:
    // the own one from the build (or set), the published one as the server's file.
    void compareWithServer_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<int>("result");
        QTest::newRow("this build, up to date") << QString() << QByteArray("1.0\n") << 1;
        QTest::newRow("this build, newer published") << QString() << QByteArray("1.1\n") << 0;
        QTest::newRow("1.68 against 1.69 and a line break") << "1.68" << QByteArray("1.69\r\n") << 0;
        QTest::newRow("1.68 against 1.68.1") << "1.68" << QByteArray("1.68.1") << 1;
        QTest::newRow("1.99 against 2.0") << "1.99" << QByteArray("2.0") << 0;
        QTest::newRow("2.0 against 1.99") << "2.0" << QByteArray("1.99") << 1;
        QTest::newRow("white space around") << "1.68" << QByteArray("  \t1.70 \r\n") << 0;
        QTest::newRow("empty file") << "1.68" << QByteArray("") << 2;
        QTest::newRow("blank file") << "1.68" << QByteArray(" \r\n") << 2;
        QTest::newRow("one number") << "1.68" << QByteArray("2") << 2;
        QTest::newRow("a web page") << "1.68" << QByteArray("<html>moved</html>") << 2;
        QTest::newRow("own version unreadable") << "dev" << QByteArray("1.69") << 2;
    }
    void compareWithServer()
    {
        QFETCH(QString, own);
        QFETCH(QByteArray, published);
        QFETCH(int, result);
        UpdateConfig().OwnVersion = own;
        server->Routes.insert(VersionPath(), Text(published));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QCOMPARE(CheckSoftwareVersion(), result);
        if (own != QLatin1String("dev")) {
            QCOMPARE(server->Requests.size(), 1);
            QCOMPARE(server->Requests.first().Method, QByteArray("GET"));
            QCOMPARE(server->Requests.first().Path, VersionPath());
        }
        if (result == 2)
            QVERIFY(!LastUpdateError().isEmpty());
    }

    void versionValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("1.68") << "1.68" << 168;
        QTest::newRow("1.68.1") << "1.68.1" << 168;
        QTest::newRow("2.0") << "2.0" << 200;
        QTest::newRow("1.0.0") << "1.0.0" << 100;
        QTest::newRow("one number") << "7" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("negative") << "-1.5" << -1;
        QTest::newRow("too large") << "99999999999.1" << -1;
    }
    void versionValue()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(VersionValue(text), value);
    }

    void publishedVersionTrimmed()
    {
        server->Routes.insert(VersionPath(), Text("  1.72\r\n"));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QCOMPARE(GetPublishedVersion(), QStringLiteral("1.72"));
        QVERIFY(LastUpdateError().isEmpty());
    }

    // A base address with a path of its own (a mirror in a folder) keeps it.
    void serverWithPrefix()
    {
        server->Routes.insert("/mirror" + VersionPath(), Text("1.0"));
        TUpdateEnv env(server->BaseUrl() + QStringLiteral("/mirror/"), ServerCert().CertFile);
        QCOMPARE(CheckSoftwareVersion(), 1);
    }

    void unreachableServer()
    {
        TUpdateEnv env(QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()), ServerCert().CertFile);
        QCOMPARE(GetPublishedVersion(), QString());
        QCOMPARE(CheckSoftwareVersion(), 2);
        QVERIFY2(LastUpdateError().startsWith(QLatin1String("cannot reach the update server")), qPrintable(LastUpdateError()));
        QTemporaryDir dir;
        QVERIFY(!DownloadSoftwareUpdate(dir.filePath(InstallerName())));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A certificate that does not check out ends the request before anything is asked: the
    // server never sees a request.
    void certificateRefused_data()
    {
        QTest::addColumn<int>("certificate");  // 0 the server's, 1 another, 2 for another host
        QTest::addColumn<int>("trusted");      // -1 none beyond the system's, else as above
        QTest::newRow("self-signed, trusted by nobody") << 0 << -1;
        QTest::newRow("another certificate trusted") << 0 << 1;
        QTest::newRow("trusted, but for another host") << 2 << 2;
    }
    void certificateRefused()
    {
        QFETCH(int, certificate);
        QFETCH(int, trusted);
        const TTestCert *certs[] = {&ServerCert(), &OtherCert(), &ElsewhereCert()};
        startServer(*certs[certificate]);
        server->Routes.insert(VersionPath(), Text("9.9"));
        server->Routes.insert(InstallerPath(), Text(InstallerBody()));
        TUpdateEnv env(server->BaseUrl(), trusted < 0 ? QString() : certs[trusted]->CertFile);
        QCOMPARE(CheckSoftwareVersion(), 2);
        QVERIFY2(LastUpdateError().contains(QLatin1String("certificate is not trusted")), qPrintable(LastUpdateError()));
        QTemporaryDir dir;
        QVERIFY(!DownloadSoftwareUpdate(dir.filePath(InstallerName())));
        QVERIFY(QDir(dir.path()).isEmpty());
        ReaderSerialValid = true;
        QVERIFY(!SendUsageReport({QStringLiteral("NFC:1")}));
        QVERIFY(server->Connections > 0);
        QVERIFY(server->Requests.isEmpty());
    }

    // A certificate file that adds no trust is an error of its own, not a silent fallback.
    void unusableCaFile()
    {
        server->Routes.insert(VersionPath(), Text("1.0"));
        QTemporaryDir dir;
        const QString junk = dir.filePath(QStringLiteral("junk.pem"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a certificate\n");
        f.close();
        {
            TUpdateEnv env(server->BaseUrl(), junk);
            QCOMPARE(CheckSoftwareVersion(), 2);
            QVERIFY2(LastUpdateError().startsWith(QLatin1String("no certificate in")), qPrintable(LastUpdateError()));
        }
        {
            TUpdateEnv env(server->BaseUrl(), dir.filePath(QStringLiteral("missing.pem")));
            QCOMPARE(CheckSoftwareVersion(), 2);
            QVERIFY2(LastUpdateError().startsWith(QLatin1String("cannot read the certificate file")), qPrintable(LastUpdateError()));
        }
        QVERIFY(server->Requests.isEmpty());
    }

    // A plain-HTTP address is refused before any connection: nothing goes over the network
    // in the clear, not even the question for the version.
    void plainHttpRefused()
    {
        THttpsTestServer plain;
        QVERIFY(plain.Start());
        plain.Routes.insert(VersionPath(), Text("9.9"));
        plain.Routes.insert(InstallerPath(), Text(InstallerBody()));
        plain.Routes.insert("/uploads/php/reportuse.php", Text("OK"));
        TUpdateEnv env(plain.BaseUrl(), ServerCert().CertFile);
        QVERIFY(plain.BaseUrl().startsWith(QLatin1String("http://")));
        QCOMPARE(CheckSoftwareVersion(), 2);
        QVERIFY2(LastUpdateError().contains(QLatin1String("does not begin with https://")), qPrintable(LastUpdateError()));
        QTemporaryDir dir;
        QVERIFY(!DownloadSoftwareUpdate(dir.filePath(InstallerName())));
        QVERIFY(QDir(dir.path()).isEmpty());
        ReaderSerialValid = true;
        QVERIFY(!SendUsageReport({QStringLiteral("NFC:1")}));
        QTest::qWait(50);
        QCOMPARE(plain.Connections, 0);
    }

    // Redirects are followed to HTTPS only; one to plain HTTP ends the request before the
    // plain server is asked anything.
    void redirects_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::newRow("to HTTPS, followed") << true;
        QTest::newRow("to plain HTTP, refused") << false;
    }
    void redirects()
    {
        QFETCH(bool, secure);
        THttpsTestServer target(secure ? ServerCert() : TTestCert());
        QVERIFY(target.Start());
        target.Routes.insert("/moved/version.txt", Text("1.0"));
        target.Routes.insert("/moved/installer", Text(InstallerBody()));
        server->Routes.insert(VersionPath(), RedirectTo(target.BaseUrl() + QStringLiteral("/moved/version.txt")));
        server->Routes.insert(InstallerPath(), RedirectTo(target.BaseUrl() + QStringLiteral("/moved/installer")));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QTemporaryDir dir;
        const QString installer = dir.filePath(InstallerName());
        if (secure) {
            QCOMPARE(CheckSoftwareVersion(), 1);
            QVERIFY(DownloadSoftwareUpdate(installer));
            QCOMPARE(ReadAll(installer), InstallerBody());
            QCOMPARE(target.Requests.size(), 2);
        } else {
            QCOMPARE(CheckSoftwareVersion(), 2);
            QVERIFY2(LastUpdateError().contains(QLatin1String("which is not HTTPS")), qPrintable(LastUpdateError()));
            QVERIFY(!DownloadSoftwareUpdate(installer));
            QVERIFY(QDir(dir.path()).isEmpty());
            QTest::qWait(50);
            QCOMPARE(target.Connections, 0);
        }
    }

    // A redirect back to an address already asked is a loop, and says so; a long chain ends
    // at the limit and says that.
    void redirectLoops_data()
    {
        QTest::addColumn<QStringList>("chain"); // each path redirects to the next; the last back to the one named
        QTest::addColumn<QString>("error");
        QTest::newRow("to itself") << QStringList{} << "redirects in a loop";
        QTest::newRow("two addresses") << QStringList{"/b"} << "redirects in a loop";
        QTest::newRow("three addresses") << QStringList{"/b", "/c"} << "redirects in a loop";
        QTest::newRow("too long a chain") << QStringList{"/b", "/c", "/d", "/e", "/f", "/g", "/h", "/i"} << "too often";
    }
    void redirectLoops()
    {
        QFETCH(QStringList, chain);
        QFETCH(QString, error);
        const bool loop = error.contains(QLatin1String("loop"));
        QStringList paths{QString::fromLatin1(VersionPath())};
        paths += chain;
        for (int i = 0; i < paths.size(); ++i) {
            const QString next = i + 1 < paths.size() ? paths[i + 1] : (loop ? paths[0] : QStringLiteral("/end"));
            server->Routes.insert(paths[i].toLatin1(), RedirectTo(server->BaseUrl() + next));
        }
        server->Routes.insert("/end", Text("1.0"));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QCOMPARE(CheckSoftwareVersion(), 2);
        QVERIFY2(LastUpdateError().contains(error), qPrintable(LastUpdateError()));
        QVERIFY2(!LastUpdateError().contains(QLatin1String("answered")), qPrintable(LastUpdateError()));
    }

    // A server that takes the request and never answers: the check gives up after its
    // time-out, and the program's event loop ran all the while (the window would repaint).
    void silentServerTimesOutWithoutFreezing()
    {
        TTestRoute hang;
        hang.Hang = true;
        server->Routes.insert(VersionPath(), hang);
        UpdateConfig().RequestTimeout = 700;
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(CheckSoftwareVersion(), 2);
        QVERIFY(clock.elapsed() >= 600);
        QVERIFY2(LastUpdateError().contains(QLatin1String("did not answer in time")), qPrintable(LastUpdateError()));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    }

    // A whole body: as long as announced, or (HTTP/1.1 chunked) up to its terminating chunk.
    void download_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced length") << false;
        QTest::newRow("chunked") << true;
    }
    void download()
    {
        QFETCH(bool, chunked);
        TTestRoute route = Text(InstallerBody());
        route.Chunked = chunked;
        server->Routes.insert(InstallerPath(), route);
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QTemporaryDir dir;
        const QString target = dir.filePath(InstallerName());
        QVERIFY2(DownloadSoftwareUpdate(target), qPrintable(LastUpdateError()));
        QCOMPARE(ReadAll(target), InstallerBody());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{InstallerName()});
        QCOMPARE(server->Requests.first().Path, InstallerPath());
    }

    // Whatever goes wrong, no installer is left that could be started, and no half file
    // beside it; an installer already there from before stays as it was.
    void downloadFailsLeavingNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("sendOnly");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("chunked");
        QTest::newRow("truncated") << 200 << qint64(-1) << qint64(150000) << "" << false;
        QTest::newRow("truncated to nothing") << 200 << qint64(-1) << qint64(0) << "" << false;
        QTest::newRow("Content-Length 0") << 200 << qint64(0) << qint64(-1) << "empty installer" << false;
        QTest::newRow("no length announced") << 200 << qint64(-2) << qint64(-1) << "did not announce the installer's length" << false;
        QTest::newRow("not found") << 404 << qint64(-1) << qint64(-1) << "answered 404" << false;
        QTest::newRow("larger than any installer") << 200 << (qint64(1) << 31) << qint64(1000) << "larger than any installer" << false;
        // The connection closes cleanly, but the terminating chunk never came.
        QTest::newRow("chunked, cut inside a chunk") << 200 << qint64(-2) << qint64(150000) << "" << true;
        QTest::newRow("chunked, cut between chunks") << 200 << qint64(-2) << qint64(36 * 4096) << "" << true;
        QTest::newRow("chunked, nothing") << 200 << qint64(-2) << qint64(-1) << "empty installer" << true;
    }
    void downloadFailsLeavingNothing()
    {
        QFETCH(int, status);
        QFETCH(qint64, announced);
        QFETCH(qint64, sendOnly);
        QFETCH(QString, error);
        QFETCH(bool, chunked);
        TTestRoute route = Text(QTest::currentDataTag() == QLatin1String("chunked, nothing") ? QByteArray() : InstallerBody());
        route.Chunked = chunked;
        route.Status = status;
        route.Reason = status == 200 ? "OK" : "Not Found";
        route.Announced = announced;
        route.SendOnly = sendOnly;
        server->Routes.insert(InstallerPath(), route);
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QTemporaryDir dir;
        const QString target = dir.filePath(InstallerName());
        QVERIFY(!DownloadSoftwareUpdate(target));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(!LastUpdateError().isEmpty());
        if (!error.isEmpty())
            QVERIFY2(LastUpdateError().contains(error), qPrintable(LastUpdateError()));

        // The same failure with an older download at the target: it is not replaced by the
        // broken one.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older installer");
        old.close();
        QVERIFY(!DownloadSoftwareUpdate(target));
        QCOMPARE(ReadAll(target), QByteArray("older installer"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{InstallerName()});
    }

    // A server that sends a byte now and then never stalls the transfer; the whole download
    // still ends, after a time in proportion to the announced length (to what arrived, when
    // none is announced). A body that comes at a fair pace is not held to the same few seconds.
    void downloadOverallLimit_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced length") << false;
        QTest::newRow("chunked") << true;
    }
    void downloadOverallLimit()
    {
        QFETCH(bool, chunked);
        UpdateConfig().DownloadBaseTimeout = 300;
        UpdateConfig().DownloadMinRate = 4000;
        TTestRoute trickle = Text(QByteArray(2000, 'x'));
        trickle.Chunked = chunked;
        trickle.TrickleMs = 20;
        server->Routes.insert(InstallerPath(), trickle);
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QTemporaryDir dir;
        const QString target = dir.filePath(InstallerName());
        QVERIFY(!DownloadSoftwareUpdate(target));
        QVERIFY2(LastUpdateError().contains(QLatin1String("did not arrive in time")), qPrintable(LastUpdateError()));
        QVERIFY(!LastDownloadCancelled());
        QVERIFY(QDir(dir.path()).isEmpty());

        TTestRoute fair = Text(InstallerBody());
        fair.Chunked = chunked;
        server->Routes.insert(InstallerPath(), fair);
        QVERIFY2(DownloadSoftwareUpdate(target), qPrintable(LastUpdateError()));
        QCOMPARE(ReadAll(target), InstallerBody());
    }

    // Cancel ends a download at once, while nothing arrives as well, and leaves nothing; the
    // progress shows the announced length.
    void downloadCancelled()
    {
        TTestRoute trickle = Text(QByteArray(5000, 'x'));
        trickle.TrickleMs = 20;
        server->Routes.insert(InstallerPath(), trickle);
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        QTemporaryDir dir;
        const QString target = dir.filePath(InstallerName());
        qint64 lastReceived = -1;
        qint64 lastTotal = 0;
        TDownloadControl control;
        control.Progress = [&](qint64 received, qint64 total) {
            lastReceived = received;
            lastTotal = total;
        };
        control.Cancelled = [&] { return lastReceived >= 10; };
        QVERIFY(!DownloadSoftwareUpdate(target, control));
        QVERIFY(LastDownloadCancelled());
        QVERIFY2(LastUpdateError().contains(QLatin1String("cancelled")), qPrintable(LastUpdateError()));
        QCOMPARE(lastTotal, qint64(5000));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void startInstaller()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(InstallerName());
        QStringList opened;
        bool opens = true;
        UpdateConfig().OpenFile = [&](const QString &p) {
            opened << p;
            return opens;
        };
        QVERIFY(!StartInstaller(path));  // not there
        QVERIFY(opened.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("installer");
        f.close();
        QVERIFY(StartInstaller(path));
        QCOMPARE(opened, QStringList{path});
        opens = false;
        QVERIFY(!StartInstaller(path));
        UpdateConfig().OpenFile = nullptr;
        QVERIFY(!StartInstaller(path));
    }

    // The report's fields in their order, as the server received them.
    void usageReport_data()
    {
        QTest::addColumn<QStringList>("usage");
        QTest::addColumn<QString>("reportuse");
        QTest::newRow("only the LEGIC page") << QStringList{"LEGIC15693:1;LEGIC14443:0;PRIME:1"}
                                             << "LEGIC15693:1;LEGIC14443:0;PRIME:1";
        QTest::newRow("pages joined, double quotes removed") << QStringList{"NFC:1", "QR:1;FMT:\"2\"", "BLE:0"}
                                                             << "NFC:1;QR:1;FMT:2;BLE:0";
        QTest::newRow("nothing in use") << QStringList{} << "";
    }
    void usageReport()
    {
        QFETCH(QStringList, usage);
        QFETCH(QString, reportuse);
        server->Routes.insert("/uploads/php/reportuse.php", Text("OK\n"));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        for (int i = 0; i < 16; ++i)
            ReaderSerial[size_t(i)] = uint8_t(0x10 * i + 0x0A);
        ReaderSerialValid = true;
        ReaderType = 1;
        FirmwareVersion = 0x174;
        QVERIFY2(SendUsageReport(usage), qPrintable(LastUpdateError()));
        QCOMPARE(server->Requests.size(), 1);
        const TTestRequest &r = server->Requests.first();
        QCOMPARE(r.Method, QByteArray("POST"));
        QCOMPARE(r.Path, QByteArray("/uploads/php/reportuse.php"));
        const QList<QPair<QString, QByteArray>> expected = {
            {"serno", "0A1A2A3A4A5A6A7A8A9AAABACADAEAFA"},
            {"model", "ORVAN Vosk"},
            {"version", "v174"},
            {"reportuse", reportuse.toUtf8()},
        };
        QCOMPARE(FormFields(r), expected);
    }

    // Firmware versions print their hexadecimal digits in upper case.
    void usageReportVersionInHex()
    {
        FirmwareVersion = 0x1AB;
        ReaderType = 9;
        QCOMPARE(UsageReportFields({}).at(2).second, QStringLiteral("v1AB"));
        QVERIFY(!UsageReportFields({}).at(1).second.endsWith(QLatin1Char(' ')));
        ReaderType = 200;  // no such type: no model rather than a read past the table
        QCOMPARE(UsageReportFields({}).at(1).second, QString());
    }

    // No valid serial number (all zeros): nothing is sent.
    void usageReportNeedsSerial()
    {
        server->Routes.insert("/uploads/php/reportuse.php", Text("OK"));
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        ReaderSerial.fill(0);
        ReaderSerialValid = false;
        QVERIFY(!SendUsageReport({QStringLiteral("NFC:1")}));
        QTest::qWait(50);
        QCOMPARE(server->Connections, 0);
    }

    // A report the server takes and never answers holds up the end of the send only for the
    // report's own short time-out, not for the long one of a transfer.
    void usageReportGivesUpSoon()
    {
        TTestRoute hang;
        hang.Hang = true;
        server->Routes.insert("/uploads/php/reportuse.php", hang);
        UpdateConfig().StallTimeout = 120000;
        UpdateConfig().ReportTimeout = 300;
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        ReaderSerial.fill(1);
        ReaderSerialValid = true;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!SendUsageReport({QStringLiteral("NFC:1")}));
        QVERIFY2(LastUpdateError().contains(QLatin1String("did not answer in time")), qPrintable(LastUpdateError()));
        QVERIFY(clock.elapsed() < 60000);
        QCOMPARE(server->Requests.size(), 1);
    }

    void usageReportRefusedByServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("other answer") << 200 << QByteArray("ERROR");
        QTest::newRow("server error") << 500 << QByteArray("OK");
    }
    void usageReportRefusedByServer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TTestRoute route = Text(body);
        route.Status = status;
        server->Routes.insert("/uploads/php/reportuse.php", route);
        TUpdateEnv env(server->BaseUrl(), ServerCert().CertFile);
        ReaderSerial.fill(1);
        ReaderSerialValid = true;
        QVERIFY(!SendUsageReport({QStringLiteral("NFC:1")}));
        QCOMPARE(server->Requests.size(), 1);
    }

    void settings()
    {
        TUpdateSettings s;
        TMemIniFile empty;
        s.GetSettings(empty);
        QVERIFY(s.ReportUsage);  // on unless switched off
        QCOMPARE(UpdateConfig().Server, QString());

        TMemIniFile ini;
        ini.SetStrings({"[options]", "autoupdatecheck=1", "reportusage=0", "updateserver=https://mirror.example"});
        s.GetSettings(ini);
        QVERIFY(!s.ReportUsage);
        QCOMPARE(UpdateServerUrl(), QStringLiteral("https://mirror.example"));

        s.ReportUsage = true;
        s.PutSettings(ini);
        QCOMPARE(ini.ReadString("options", "reportusage", QString()), QStringLiteral("1"));
        // The server address is the user's own: written back unchanged, never defaulted.
        QCOMPARE(ini.ReadString("options", "updateserver", QString()), QStringLiteral("https://mirror.example"));
        TMemIniFile fresh;
        s.PutSettings(fresh);
        QVERIFY(!fresh.ValueExists("options", "updateserver"));
    }
};

ZTEST_REGISTER(TestVersionUpdate)
#include "tst_versionupdate.moc"
