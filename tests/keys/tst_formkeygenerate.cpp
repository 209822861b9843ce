// The master key generator dialog under the offscreen platform: OK refused before saving, the
// warning after saving, Cancel always closing, and the key gone with every close.
#include "TestRegistry.h"

#include "keys/UKeyGenerate.h"
#include "keys/ui/UKeyGenerate.h"
#include "keys/ui/UKeyUpdate.h"
#include "util/UPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kNotSaved = QStringLiteral("The masterkey is not yet saved.");
const QString kShownOnce = QStringLiteral(
    "The masterkey is shown here only once.\rWhen you close the dialog, it will not be possible to see the masterkey in "
    "plaintext again.\r\rClick Close to close the dialog");

// A page whose wrap key file holds the generator's wrap key (written here for the test).
QString writeGeneratorWrapKeyFile(const QTemporaryDir &dir)
{
    const TAesKey k = GeneratorWrapKey();
    const QString path = dir.filePath(QStringLiteral("zenta-config_WrapKey.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("{\"WrapKey\": \"" + QByteArray(reinterpret_cast<const char *>(k.data()), 16).toHex().toUpper() + "\"}");
    return path;
}

} // namespace

class TestFormKeyGenerate : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    TScriptedPrompts FPrompts;

    // A dialog on screen with a fresh key in it.
    void generated(TFormKeyGenerate &dlg)
    {
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.btnNew, Qt::LeftButton);
        QVERIFY(dlg.keygenerated);
        QVERIFY(dlg.PanelMain->isVisible());
    }

private slots:
    void init()
    {
        FPrompts = TScriptedPrompts();
        SetPrompts(&FPrompts);
    }
    void cleanup() { SetPrompts(nullptr); }

    void startsEmpty()
    {
        TFormKeyGenerate dlg(nullptr);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Generate Mobile ID masterkey"));
        QVERIFY(!dlg.PanelMain->isVisible());
        QVERIFY(!dlg.keygenerated && !dlg.keyvalid && !dlg.keysaved && !dlg.keycopied);
        // Without a key, OK closes without a question.
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(FPrompts.shown.isEmpty());
    }

    void freshKeys()
    {
        TFormKeyGenerate dlg(nullptr);
        generated(dlg);
        const QString first = dlg.EditMasterKey->text();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(first).hasMatch());
        QVERIFY(dlg.btnSaveCrypt->isEnabled() && dlg.btnCopyToClipboard->isEnabled());
        QCOMPARE(QApplication::focusWidget(), dlg.btnSaveCrypt);
        QTest::mouseClick(dlg.btnNew, Qt::LeftButton);
        QVERIFY(dlg.EditMasterKey->text() != first);
    }

    // OK (and the window frame) before saving: the error, and the dialog stays open, also
    // after the key was copied.
    void okRefusedBeforeSaving_data()
    {
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("frame");
        QTest::newRow("OK") << false << false;
        QTest::newRow("OK after copying") << true << false;
        QTest::newRow("window frame") << false << true;
    }
    void okRefusedBeforeSaving()
    {
        QFETCH(bool, copied);
        QFETCH(bool, frame);
        TFormKeyGenerate dlg(nullptr);
        generated(dlg);
        if (copied) {
            QTest::mouseClick(dlg.btnCopyToClipboard, Qt::LeftButton);
            QCOMPARE(QApplication::clipboard()->text(), dlg.EditMasterKey->text());
            QCOMPARE(dlg.LabelCopied->text(), QStringLiteral("done"));
        }
        if (frame)
            dlg.close();
        else
            QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(FPrompts.messageTexts(), QStringList{kNotSaved});
        QCOMPARE(FPrompts.shown.first().type, TMsgType::Error);
        QCOMPARE(FPrompts.shown.first().buttons, int(mbOK));
        QCOMPARE(dlg.EditMasterKey->text().size(), 32);
    }

    // After saving: the warning with OK and Close; OK keeps the dialog, Close closes it and
    // the key is gone.
    void warningAfterSaving()
    {
        TFormKeyUpdate page(nullptr, FDir.filePath(QStringLiteral("none.json")));
        TFormKeyGenerate dlg(&page);
        generated(dlg);
        const QString path = FDir.filePath(QStringLiteral("gen.zkey"));
        FPrompts.answerFile(path);
        QTest::mouseClick(dlg.btnSaveCrypt, Qt::LeftButton);
        QVERIFY(dlg.keysaved);
        QVERIFY(QFile::exists(path));
        QCOMPARE(dlg.LabelSaved->text(), QStringLiteral("done"));
        QCOMPARE(page.EditFile->text(), QDir::toNativeSeparators(path));
        QCOMPARE(FPrompts.shown.last().kind, QStringLiteral("save"));

        FPrompts.answerMessage(mrOk);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(FPrompts.messageTexts(), QStringList{kShownOnce});
        QCOMPARE(FPrompts.shown.last().type, TMsgType::Warning);
        QCOMPARE(FPrompts.shown.last().buttons, int(mbOK | mbClose));

        FPrompts.answerMessage(mrClose);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.EditMasterKey->text(), QString());
        QVERIFY(!dlg.keygenerated && !dlg.keyvalid && !dlg.keysaved && !dlg.keycopied);
    }

    // Cancel closes at once in every state and discards the key.
    void cancelAlwaysCloses_data()
    {
        QTest::addColumn<int>("state");  // 0 empty, 1 generated, 2 saved
        QTest::newRow("empty") << 0;
        QTest::newRow("generated") << 1;
        QTest::newRow("saved") << 2;
    }
    void cancelAlwaysCloses()
    {
        QFETCH(int, state);
        TFormKeyGenerate dlg(nullptr);
        dlg.show();
        if (state >= 1)
            QTest::mouseClick(dlg.btnNew, Qt::LeftButton);
        if (state >= 2) {
            FPrompts.answerFile(FDir.filePath(QStringLiteral("cancel.zkey")));
            QTest::mouseClick(dlg.btnSaveCrypt, Qt::LeftButton);
            QVERIFY(dlg.keysaved);
        }
        FPrompts.shown.clear();
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(FPrompts.shown.isEmpty());
        QCOMPARE(dlg.EditMasterKey->text(), QString());
        QVERIFY(!dlg.keygenerated);
    }

    // Escape is Cancel only while no key has been generated.
    void escape()
    {
        TFormKeyGenerate dlg(nullptr);
        generated(dlg);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QVERIFY(FPrompts.shown.isEmpty());
        TFormKeyGenerate empty(nullptr);
        empty.show();
        QTest::keyClick(&empty, Qt::Key_Escape);
        QVERIFY(!empty.isVisible());
    }

    // An edit makes the key unsaved and uncopied again; a short key cannot be saved or copied.
    void editClearsDone()
    {
        TFormKeyGenerate dlg(nullptr);
        generated(dlg);
        FPrompts.answerFile(FDir.filePath(QStringLiteral("edit.zkey")));
        QTest::mouseClick(dlg.btnSaveCrypt, Qt::LeftButton);
        QTest::mouseClick(dlg.btnCopyToClipboard, Qt::LeftButton);
        QCOMPARE(dlg.LabelSaved->text(), QStringLiteral("done"));
        QCOMPARE(dlg.LabelCopied->text(), QStringLiteral("done"));
        dlg.EditMasterKey->setFocus();
        dlg.EditMasterKey->end(false);
        QTest::keyClick(dlg.EditMasterKey, Qt::Key_Backspace);
        QCOMPARE(dlg.LabelSaved->text(), QString());
        QCOMPARE(dlg.LabelCopied->text(), QString());
        QVERIFY(!dlg.keyvalid);
        QVERIFY(!dlg.btnSaveCrypt->isEnabled() && !dlg.btnCopyToClipboard->isEnabled());
        QTest::keyClick(dlg.EditMasterKey, Qt::Key_A);
        QVERIFY(dlg.keyvalid && !dlg.keysaved);
        // An unsaved edit blocks OK again.
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(FPrompts.messageTexts().last(), kNotSaved);
    }

    // A save that cannot be written says why and leaves the key unsaved.
    void saveFails()
    {
        TFormKeyGenerate dlg(nullptr);
        generated(dlg);
        FPrompts.answerFile(FDir.filePath(QStringLiteral("no/such/folder/k.zkey")));
        QTest::mouseClick(dlg.btnSaveCrypt, Qt::LeftButton);
        QVERIFY(!dlg.keysaved);
        QCOMPARE(FPrompts.messageTexts().size(), 1);
        QVERIFY2(FPrompts.messageTexts().first().startsWith(QLatin1String("Error: cannot write file")),
                 qPrintable(FPrompts.messageTexts().first()));
        // A cancelled save dialog writes nothing and says nothing.
        FPrompts.shown.clear();
        FPrompts.cancelFile();
        QTest::mouseClick(dlg.btnSaveCrypt, Qt::LeftButton);
        QVERIFY(!dlg.keysaved);
        QCOMPARE(FPrompts.messageTexts(), QStringList());
    }

    // The generator's file, opened on the page with the generator's wrap key: BLE, NFC and QR
    // hold the key, TRAXID stays empty.
    void openedOnThePage()
    {
        TFormKeyUpdate page(nullptr, writeGeneratorWrapKeyFile(FDir));
        QVERIFY(page.HaveWrapKey());
        TFormKeyGenerate dlg(&page);
        generated(dlg);
        const QString key = dlg.EditMasterKey->text();
        const QString path = FDir.filePath(QStringLiteral("open.zkey"));
        FPrompts.answerFile(path);
        QTest::mouseClick(dlg.btnSaveCrypt, Qt::LeftButton);
        FPrompts.answerFile(path);
        page.btnOpenClick();
        QCOMPARE(page.EditMasterKeyBLE->text(), key);
        QCOMPARE(page.EditMasterKeyNFC->text(), key);
        QCOMPARE(page.EditMasterKeyQR->text(), key);
        QCOMPARE(page.EditMasterKeyTRAXID->text(), QString());
    }
};

ZTEST_REGISTER(TestFormKeyGenerate)
#include "tst_formkeygenerate.moc"
