// The module update windows under offscreen: the image choice, the refresh, and an update
// from a browsed file against the simulated reader on the in-memory cable.
#include "TestRegistry.h"

#include "ModuleTestKit.h"
#include "firmware/ui/URN4020.h"
#include "firmware/ui/USM6300.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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
