// The software update and the usage report as the main window runs them, wired as the program
// wires them, against a real HTTPS server in this process: the messages of the menu entry, the
// installer fetched into the temporary folder and started, a broken download never started,
// the hourglass while the user waits, and the usage report of a real send with its switch in
// the options menu.
#include "TestRegistry.h"

#include "HttpsTestServer.h"
#include "LinkTestKit.h"
#include "UpdateTestKit.h"
#include "app/UDocuments.h"
#include "app/ui/UMain.h"
#include "app/ui/UMainFlows.h"
#include "app/ui/UMainLink.h"
#include "app/ui/UMainUpdate.h"
#include "link/UComm.h"
#include "update/UVersionUpdate.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>

using namespace updatetest;

namespace {

const QString kOffer = QStringLiteral("Software update available.\rDo you want to download and install it?");

// Scripted prompts that also count the hourglass.
class TBusyPrompts : public TScriptedPrompts {
public:
    int busy = 0;
    void SetBusy(bool on) override { busy += on ? 1 : -1; }
};

QByteArray InstallerPath() { return "/uploads/Software/" + InstallerName().toLatin1(); }

TTestRoute Text(const QByteArray &body)
{
    TTestRoute r;
    r.Body = body;
    return r;
}

} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT

    QTemporaryDir appData;
    QTemporaryDir temp;
    QByteArray oldTmp;
    std::unique_ptr<THttpsTestServer> server;
    std::unique_ptr<TBusyPrompts> prompts;
    std::unique_ptr<TPromptsScope> scope;
    QStringList opened;

    // A window wired as the program wires it; the installer is "opened" into `opened`.
    void wire(TFormMain &form)
    {
        AttachUpdate(form);
        UpdateConfig().OpenFile = [this](const QString &path) {
            opened << path;
            return true;
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!ServerCert().CertFile.isEmpty(), "the test certificates could not be made (openssl)");
        oldTmp = qgetenv("TMPDIR");
    }

    void init()
    {
        ResetGlobals();
        UpdateConfig() = TUpdateConfig();
        UpdateSettings() = TUpdateSettings();
        AppSettings() = TAppSettings();
        qputenv("ZENTA_APPDATA_DIR", appData.path().toLocal8Bit());
        // The installer goes to the temporary folder: this test's own.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        server = std::make_unique<THttpsTestServer>(ServerCert());
        QVERIFY(server->Start());
        server->Routes.insert("/uploads/Software/" + VersionFileName().toLatin1(), Text("1.1\n"));
        server->Routes.insert("/uploads/php/reportuse.php", Text("OK"));
        qputenv("ZENTA_UPDATE_URL", server->BaseUrl().toLatin1());
        qputenv("ZENTA_UPDATE_CA", ServerCert().CertFile.toLocal8Bit());
        prompts = std::make_unique<TBusyPrompts>();
        scope = std::make_unique<TPromptsScope>(prompts.get());
        opened.clear();
    }

    void cleanup()
    {
        scope.reset();
        prompts.reset();
        server.reset();
        qunsetenv("ZENTA_UPDATE_URL");
        qunsetenv("ZENTA_UPDATE_CA");
        qunsetenv("ZENTA_APPDATA_DIR");
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QDir(temp.path()).removeRecursively();
        QDir().mkpath(temp.path());
        UpdateConfig() = TUpdateConfig();
        UpdateSettings() = TUpdateSettings();
        ResetGlobals();
    }

    // A newer version from the menu: offered, fetched whole into the temporary folder under
    // this platform's installer name, started, and the program ends.
    void newerVersionInstalled()
    {
        const QByteArray body(250000, 'z');
        server->Routes.insert(InstallerPath(), Text(body));
        TFormMain form;
        wire(form);
        form.FormCreate({});
        form.AutoUpdateTimer->stop();
        form.show();
        prompts->answerMessage(mrYes);
        form.mnuCheckUpdate->trigger();
        QCOMPARE(prompts->messageTexts(), QStringList{kOffer});
        const QString installer = QDir(temp.path()).filePath(InstallerName());
        QCOMPARE(QDir::cleanPath(opened.value(0)), QDir::cleanPath(installer));
        QFile f(installer);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
        QVERIFY(!form.isVisible());
        QCOMPARE(prompts->busy, 0);
    }

    // What the menu entry shows for each outcome; a broken download is never started.
    void menuMessages_data()
    {
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<int>("installer");  // 0 none offered, 1 truncated, 2 missing
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("up to date") << QByteArray("1.0") << 0 << true << QStringList{"Software is up to date"};
        QTest::newRow("unreachable") << QByteArray("1.0") << 0 << false
                                     << QStringList{"Error: software update check failed"};
        QTest::newRow("truncated installer") << QByteArray("1.1") << 1 << true
                                             << QStringList{kOffer, "Error: failed to download software update"};
        QTest::newRow("installer missing") << QByteArray("1.1") << 2 << true
                                           << QStringList{kOffer, "Error: failed to download software update"};
    }
    void menuMessages()
    {
        QFETCH(QByteArray, published);
        QFETCH(int, installer);
        QFETCH(bool, reachable);
        QFETCH(QStringList, messages);
        server->Routes.insert("/uploads/Software/" + VersionFileName().toLatin1(), Text(published));
        if (installer == 1) {
            TTestRoute cut = Text(QByteArray(250000, 'z'));
            cut.SendOnly = 120000;
            server->Routes.insert(InstallerPath(), cut);
        }
        if (!reachable)
            qputenv("ZENTA_UPDATE_URL", QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()).toLatin1());
        TFormMain form;
        wire(form);
        form.FormCreate({});
        form.AutoUpdateTimer->stop();
        form.show();
        if (installer)
            prompts->answerMessage(mrYes);
        form.mnuCheckUpdate->trigger();
        QCOMPARE(prompts->messageTexts(), messages);
        QVERIFY(opened.isEmpty());
        QVERIFY(QDir(temp.path()).isEmpty());
        QVERIFY(form.isVisible());
        QCOMPARE(prompts->busy, 0);
    }

    // A slow download shows its progress and can be cancelled: nothing is left, nothing is
    // started, and no error follows what the user chose.
    void downloadCancelled()
    {
        server->Routes.insert("/uploads/Software/" + VersionFileName().toLatin1(), Text("1.1"));
        TTestRoute slow = Text(QByteArray(20000, 'z'));
        slow.TrickleMs = 20;
        server->Routes.insert(InstallerPath(), slow);
        TFormMain form;
        wire(form);
        form.FormCreate({});
        form.AutoUpdateTimer->stop();
        form.show();
        prompts->answerMessage(mrYes);
        int progressMax = -1;
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, &form, [&] {
            auto *progress = form.findChild<QProgressDialog *>(QStringLiteral("DownloadProgress"));
            if (!progress || !progress->isVisible() || progress->maximum() <= 0)
                return;
            progressMax = progress->maximum();
            cancel.stop();
            QPushButton *button = progress->findChild<QPushButton *>();
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Cancel"));
            button->click();
        });
        cancel.start(50);
        form.mnuCheckUpdate->trigger();
        QCOMPARE(prompts->messageTexts(), QStringList{kOffer});
        QCOMPARE(progressMax, 20000 / 1024 + 1);
        QVERIFY(opened.isEmpty());
        QVERIFY(QDir(temp.path()).isEmpty());
        QVERIFY(form.isVisible());
        QCOMPARE(prompts->busy, 0);
        QVERIFY(!form.findChild<QProgressDialog *>(QStringLiteral("DownloadProgress")));
    }

    // The check the user asked for shows the hourglass while it waits; the one at start does not.
    void hourglassWhileAsked()
    {
        server->Routes.insert("/uploads/Software/" + VersionFileName().toLatin1(), Text("1.0"));
        TFormMain form;
        wire(form);
        QList<int> busyDuringCheck;
        const auto check = form.Hooks.CheckSoftwareVersion;
        form.Hooks.CheckSoftwareVersion = [&] {
            busyDuringCheck << prompts->busy;
            return check();
        };
        form.FormCreate({});
        form.show();
        QTRY_COMPARE(busyDuringCheck.size(), 1);  // the check at start
        form.mnuCheckUpdate->trigger();
        QCOMPARE(busyDuringCheck, (QList<int>{0, 1}));
        QCOMPARE(prompts->busy, 0);
        QCOMPARE(prompts->messageTexts(), QStringList{"Software is up to date"});
    }

    // The switch in the options menu: on by default, read from and written to the settings file.
    void reportUsageSwitch()
    {
        QFile settings(SettingsFileName());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[options]\r\nreportusage=0\r\n");
        settings.close();
        AppSettings().Clients.append({[](const TMemIniFile &F) { UpdateSettings().GetSettings(F); },
                                      [](TMemIniFile &F) { UpdateSettings().PutSettings(F); }});
        {
            TFormMain form;
            TMainFlows flows;
            flows.Install(form);
            wire(form);
            QVERIFY(form.mnuReportUsage->isCheckable());
            QCOMPARE(form.mnuReportUsage->text(), QStringLiteral("Send usage report after sending"));
            QVERIFY(form.PopupMenuOptions->actions().contains(form.mnuReportUsage));
            form.FormCreate({});
            form.AutoUpdateTimer->stop();
            QVERIFY(!form.mnuReportUsage->isChecked());
            form.mnuReportUsage->trigger();
            QVERIFY(form.mnuReportUsage->isChecked());
            QVERIFY(UpdateSettings().ReportUsage);
            form.FormDestroy();
        }
        TMemIniFile ini;
        QVERIFY(settings.open(QIODevice::ReadOnly));
        ini.SetStrings(QString::fromLatin1(settings.readAll()).split(QStringLiteral("\r\n")));
        QCOMPARE(ini.ReadString("options", "reportusage", QString()), QStringLiteral("1"));
    }

    // SEND of the window against the reader simulator: the usage report follows a successful
    // send while the switch is on, and nothing goes out while it is off.
    void sendReportsUsage_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("switched on") << true;
        QTest::newRow("switched off") << false;
    }
    void sendReportsUsage()
    {
        QFETCH(bool, on);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--type", "9", "--fw", "0x174", "--serial", "0102030405060708090A0B0C0D0E0F10"}, &error),
                 qPrintable(error));
        TCommLink link;
        SetCommLink(&link);
        {
            TFormMain form;
            TMainFlows flows;
            AttachLink(form, link);
            flows.Install(form);
            wire(form);
            form.FormCreate({});
            form.AutoUpdateTimer->stop();
            if (!on) {
                emit form.PopupMenuOptions->aboutToShow();
                QVERIFY(form.mnuReportUsage->isChecked());
                form.mnuReportUsage->trigger();
            }
            QCOMPARE(UpdateSettings().ReportUsage, on);
            link.SetComPort(sim.device());
            QVERIFY(link.OpenPort());
            // The identity as the connection reads it: type, firmware, serial number.
            QVERIFY(link.TransmitAll({"0102", "0104"}));
            form.OnConnect();
            form.StartupTimer->stop();
            QVERIFY(ReaderSerialValid);
            form.SendClick();
            QVERIFY2(prompts->messageTexts().contains(QStringLiteral("Done.\r\rConfiguration sent successfully to reader")),
                     qPrintable(prompts->messageTexts().join('|')));
            form.FormDestroy();
            DetachLink(link);
            form.Hooks = TMainHooks();
            link.CloseComm();
        }
        SetCommLink(nullptr);
        if (!on) {
            QCOMPARE(server->Connections, 0);
            return;
        }
        QCOMPARE(server->Requests.size(), 1);
        const QList<QPair<QString, QByteArray>> fields = FormFields(server->Requests.first());
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], (QPair<QString, QByteArray>("serno", "0102030405060708090A0B0C0D0E0F10")));
        QCOMPARE(fields[1], (QPair<QString, QByteArray>("model", "ORVAN ZENTA")));
        QCOMPARE(fields[2], (QPair<QString, QByteArray>("version", "v174")));
        QCOMPARE(fields[3].first, QStringLiteral("reportuse"));
        QVERIFY2(fields[3].second.contains("QB:"), fields[3].second.constData());
    }
};

ZTEST_REGISTER(TestUpdateWindow)
#include "tst_updatewindow.moc"
