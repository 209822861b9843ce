// The module update windows under offscreen: the image choice, the refresh, and an update
// from a browsed file against the simulated reader on the in-memory cable.
#include "TestRegistry.h"

#include "ModuleTestKit.h"
#include "firmware/ui/URN4020.h"
#include "firmware/ui/USM6300.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Notes, for every message, whether the window's warning was showing while it was asked.
struct TWarningWatch : TScriptedPrompts {
    QWidget *warning = nullptr;
    QList<bool> withWarning;
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override
    {
        withWarning << !warning->isHidden();
        return TScriptedPrompts::MessageDlg(text, type, buttons, caption);
    }
};

QString writeImage(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString file = dir.filePath(name);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return file;
}

} // namespace

class TestFormModules : public QObject {
    Q_OBJECT
private slots:
    void rn4020FromFile()
    {
        TModuleRig rig;
        QVERIFY(rig.connect());
        QTemporaryDir dir;
        const QString file = dir.filePath("RN4020_133.bin");
        const QByteArray image = RandomBytes(33000, 4);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(image);
        }
        TFormRN4020 form(&rig.link);
        QCOMPARE(form.windowTitle(), QString("Bluetooth module firmware update"));
        QCOMPARE(form.LabelCurrentVersion->text(), QString("Current version: v1.05"));
        QCOMPARE(form.EditSelectFile->itemText(form.EditSelectFile->count() - 1), QString("Browse for other firmware file"));
        form.SelectImage(file);
        QVERIFY(!form.EditBrowseFile->isHidden());
        form.RN4020Engine().SettleMs = 10;
        form.RN4020Engine().RestartMs = 10;
        QCOMPARE(form.btnDownloadClick(), 0);
        QCOMPARE(rig.sim.modules().bleImage(), image);
        QCOMPARE(form.LabelCurrentVersion->text(), QString("Current version: v1.33"));
        QVERIFY(form.ProgressBar1->isHidden());
        QVERIFY(form.LabelWarning->isHidden());
        QVERIFY(form.btnDownload->isEnabled());
    }

    void warningOnlyWhileUpdating_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid firmware") << "RN4020_140.bin" << 1000 << "Error: invalid firmware";
        QTest::newRow("already up to date") << "RN4020_133.bin" << 33000 << "Bluetooth module firmware already up to date";
        QTest::newRow("downgrade question") << "RN4020_120.bin" << 33000 << "Warning: downgrade to older version ?";
    }
    void warningOnlyWhileUpdating()
    {
        // The warning tells the user not to switch the reader off: it shows while the module
        // is being written, not over the checks and questions before (nothing happened yet).
        QFETCH(QString, file);
        QFETCH(int, size);
        QFETCH(QString, message);
        TModuleRig rig;
        QVERIFY(rig.connect());
        BleVersion = 0x133;
        QTemporaryDir dir;
        TFormRN4020 form(&rig.link);
        form.show();
        QVERIFY(form.LabelWarning->isHidden());
        QVERIFY(form.ProgressBar1->isHidden());
        const int height = form.height();
        TWarningWatch watch;
        watch.warning = form.LabelWarning;
        watch.answerMessage(mrNo);
        TPromptsScope scope(&watch);
        form.SelectImage(writeImage(dir, file, RandomBytes(size, 4)));
        form.btnDownloadClick();
        QCOMPARE(watch.messageTexts(), QStringList{message});
        QCOMPARE(watch.withWarning, QList<bool>{false});
        QVERIFY(form.LabelWarning->isHidden());
        QCOMPARE(form.height(), height);
    }

    void warningWhileTheModuleIsWritten()
    {
        TModuleRig rig;
        QVERIFY(rig.connect());
        QTemporaryDir dir;
        TFormRN4020 form(&rig.link);
        form.show();
        QApplication::processEvents();
        const int height = form.height();
        form.SelectImage(writeImage(dir, "RN4020_133.bin", RandomBytes(33000, 4)));
        form.RN4020Engine().SettleMs = 10;
        form.RN4020Engine().RestartMs = 10;
        TWarningWatch watch;
        watch.warning = form.LabelWarning;
        TPromptsScope scope(&watch);
        bool seen = false;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] { seen = seen || form.LabelWarning->isVisible(); });
        sample.start(5);
        QCOMPARE(form.btnDownloadClick(), 0);
        QVERIFY(seen);
        // Gone again with the success message, and the window back at its height.
        QCOMPARE(watch.messageTexts(), QStringList{"Update successfully completed"});
        QCOMPARE(watch.withWarning, QList<bool>{false});
        QVERIFY(form.LabelWarning->isHidden());
        QApplication::processEvents();
        QCOMPARE(form.height(), height);
    }

    void sm6300Refresh()
    {
        ResetGlobals();
        LegicModuleOk = false;
        TFormSM6300 form;
        QCOMPARE(form.windowTitle(), QString("LEGIC SM6300 firmware update"));
        QCOMPARE(form.LabelCurrentVersion->text(), QString::fromUtf8("Current version: « unknown »"));
        LegicModuleOk = true;
        LegicVersion = 0x02040000;
        form.DoUpdateUI();
        QCOMPARE(form.LabelCurrentVersion->text(), QString("Current version: v2.4.0.0"));
        // Without a connection the update ends at once with its message.
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        QCOMPARE(form.btnDownloadClick(), 2);
        QCOMPARE(prompts.messageTexts(), QStringList{"Error: no connection"});
    }

    // The window refuses a LEGIC update on a reader without a LEGIC module to update, with the
    // same check as the command line, before anything reaches the reader.
    void sm6300OnVosk()
    {
        TReaderSimOptions o;
        o.Type = 1;
        TModuleRig rig(o);
        QVERIFY(rig.connect());
        TFormSM6300 form(&rig.link);
        int unlocks = 0;
        form.UnlockConfig = [&](bool, bool) { return ++unlocks > 0; };
        const int from = rig.sim.commandCount();
        QCOMPARE(form.btnDownloadClick(), 2);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{QString::fromLatin1(TModuleUpdateBase::kNeedsZenta)});
        QCOMPARE(rig.commandsSince(from), QStringList{});
        QCOMPARE(unlocks, 0);
        QVERIFY(form.btnDownload->isEnabled());
    }
};

ZTEST_REGISTER(TestFormModules)
#include "tst_formmodules.moc"
