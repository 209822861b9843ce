// The KEY UPDATE page: what it shows in each mode, the wrap panel with and without a wrap key
// file, encrypting and opening files, its settings, and a whole transfer over the real serial
// port against readersim on a pseudo-terminal, with what the console log gets of it.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "app/UConfigFlows.h"
#include "keys/UKeyGenerate.h"
#include "keys/ui/UKeyUpdate.h"
#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QByteArray randomKeyBytes()
{
    QByteArray b(16, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

QString writeWrapKeyFile(const QTemporaryDir &dir, const QByteArray &key, const QString &name = QStringLiteral("w_WrapKey.json"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("{\"WrapKey\": \"" + key.toHex() + "\"}");
    return path;
}

TAesKey keyOf(const QByteArray &b)
{
    TAesKey k{};
    std::memcpy(k.data(), b.constData(), 16);
    return k;
}

QString hexKey() { return QString::fromLatin1(randomKeyBytes().toHex().toUpper()); }

int lineCount(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
}

} // namespace

class TestFormKeyUpdate : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    TScriptedPrompts FPrompts;

private slots:
    void init()
    {
        ResetGlobals();
        FPrompts = TScriptedPrompts();
        SetPrompts(&FPrompts);
    }
    void cleanup()
    {
        SetPrompts(nullptr);
        ResetGlobals();
    }

    // Send needs a reader, Generate Advanced mode, the wrap panel the maker's mode and a wrap
    // key; without the key the maker's mode says which file is missing instead.
    void visibility_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wrapKey");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("generate");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("note");
        QTest::newRow("simple, offline") << false << 0 << true << false << false << false << false;
        QTest::newRow("simple, connected") << true << 0 << true << true << false << false << false;
        QTest::newRow("advanced") << true << 1 << true << true << true << false << false;
        QTest::newRow("maker with key") << false << 2 << true << false << true << true << false;
        QTest::newRow("maker without key") << true << 2 << false << true << true << false << true;
        QTest::newRow("advanced without key") << true << 1 << false << true << true << false << false;
    }
    void visibility()
    {
        QFETCH(bool, connected);
        QFETCH(int, mode);
        QFETCH(bool, wrapKey);
        QFETCH(bool, send);
        QFETCH(bool, generate);
        QFETCH(bool, panel);
        QFETCH(bool, note);
        const QString file = wrapKey ? writeWrapKeyFile(FDir, randomKeyBytes()) : FDir.filePath(QStringLiteral("missing_WrapKey.json"));
        TFormKeyUpdate page(nullptr, file);
        page.show();
        Connected = connected;
        UserMode = uint8_t(mode);
        page.UpdateUI();
        QCOMPARE(page.HaveWrapKey(), wrapKey);
        QCOMPARE(page.btnSend->isVisible(), send);
        QCOMPARE(page.btnGenerate->isVisible(), generate);
        QCOMPARE(page.PanelWrap->isVisible(), panel);
        QCOMPARE(page.LabelWrapKey->isVisible(), note);
        if (note)
            QVERIFY2(page.LabelWrapKey->text().contains(QLatin1String("missing_WrapKey.json")), qPrintable(page.LabelWrapKey->text()));
        QVERIFY(FPrompts.shown.isEmpty());  // a missing file is no message box
    }

    // Encrypt and save takes the fields of exactly 32 digits, in channel order; with none,
    // nothing happens at all.
    void encryptAndSave_data()
    {
        QTest::addColumn<QList<int>>("lengths");  // BLE, NFC, QR, TRAXID
        QTest::addColumn<int>("lines");           // -1: nothing saved, no dialog
        QTest::newRow("all four") << QList<int>{32, 32, 32, 32} << 6;
        QTest::newRow("BLE only") << QList<int>{32, 0, 0, 0} << 2;
        QTest::newRow("31 digits ignored") << QList<int>{32, 31, 32, 0} << 3;
        QTest::newRow("all short") << QList<int>{31, 30, 0, 2} << -1;
    }
    void encryptAndSave()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(int, lines);
        const QByteArray wrap = randomKeyBytes();
        TFormKeyUpdate page(nullptr, writeWrapKeyFile(FDir, wrap));
        const auto fields = page.KeyFields();
        QStringList keys;
        for (int i = 0; i < 4; ++i) {
            keys << hexKey().left(lengths[i]);
            fields[i]->setText(keys.last());
        }
        const QString path = FDir.filePath(QStringLiteral("enc.zkey"));
        QFile::remove(path);
        FPrompts.answerFile(path);
        page.btnSaveClick();
        if (lines < 0) {
            QVERIFY(FPrompts.shown.isEmpty());
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(lineCount(path), lines);
        QCOMPARE(page.EditFile->text(), QDir::toNativeSeparators(path));
        QCOMPARE(FPrompts.messageTexts(),
                 QStringList{QStringLiteral("Keys encrypted and saved into file (%1)").arg(QDir::toNativeSeparators(path))});
        // Opened again with the same wrap key: the saved fields come back, the others empty.
        for (QLineEdit *e : fields)
            e->setText(QStringLiteral("00"));
        FPrompts.answerFile(path);
        page.btnOpenClick();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(fields[i]->text(), lengths[i] == 32 ? keys[i] : QString());
    }

    // A file under another wrap key opens to four empty fields, without a message.
    void openWithOtherKey()
    {
        const QString path = FDir.filePath(QStringLiteral("other.zkey"));
        QString error;
        QVERIFY(SaveKeys(path, keyOf(randomKeyBytes()), {{KEY_TAG_BLE, hexKey()}, {KEY_TAG_TRAXID, hexKey()}}, error));
        TFormKeyUpdate page(nullptr, writeWrapKeyFile(FDir, randomKeyBytes()));
        for (QLineEdit *e : page.KeyFields())
            e->setText(hexKey());
        FPrompts.answerFile(path);
        page.btnOpenClick();
        for (QLineEdit *e : page.KeyFields())
            QCOMPARE(e->text(), QString());
        QCOMPARE(FPrompts.messageTexts(), QStringList());
        // A file that is no key update file at all says so.
        const QString big = FDir.filePath(QStringLiteral("big.zkey"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("$" + QByteArray(32, 'A') + "\r\n").repeated(40));
        f.close();
        FPrompts.answerFile(big);
        page.btnOpenClick();
        QCOMPARE(FPrompts.messageTexts(), QStringList{QStringLiteral("Invalid key update file")});
    }

    void settings()
    {
        TFormKeyUpdate page(nullptr, FDir.filePath(QStringLiteral("none.json")));
        TMemIniFile ini;
        page.EditFile->setText(QStringLiteral("C:\\keys\\site.zkey"));
        page.PutSettings(ini);
        QCOMPARE(ini.ReadString(QStringLiteral("KEY"), QStringLiteral("filename"), QString()), QStringLiteral("C:\\keys\\site.zkey"));
        TFormKeyUpdate other(nullptr, FDir.filePath(QStringLiteral("none.json")));
        other.EditFile->setText(QStringLiteral("kept"));
        TMemIniFile empty;
        other.GetSettings(empty);
        QCOMPARE(other.EditFile->text(), QStringLiteral("kept"));
        other.GetSettings(ini);
        QCOMPARE(other.EditFile->text(), QStringLiteral("C:\\keys\\site.zkey"));
    }

    // The whole transfer over the real serial port against readersim: a generated file is
    // accepted; a file under another wrap key is refused at "02A0FF", also when the person
    // answers Ignore in the link's error dialog. The log shows no key data.
    void sendToReader_data()
    {
        QTest::addColumn<bool>("otherWrapKey");
        QTest::addColumn<int>("linkAnswer");
        QTest::newRow("generated file accepted") << false << 0;
        QTest::newRow("other wrap key, Abort") << true << int(mrAbort);
        QTest::newRow("other wrap key, Ignore") << true << int(mrIgnore);
    }
    void sendToReader()
    {
        QFETCH(bool, otherWrapKey);
        QFETCH(int, linkAnswer);
        QStringList simArgs{QStringLiteral("--dump")};
        if (otherWrapKey)
            simArgs << QStringLiteral("--wrap-key") << QString::fromLatin1(randomKeyBytes().toHex());
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(simArgs, &error), qPrintable(error));

        const QString path = FDir.filePath(QStringLiteral("send.zkey"));
        TAesKey wrap = GeneratorWrapKey();
        QVERIFY(SaveKeys(path, wrap, GeneratorEntries(NewMasterKey()), error));
        QStringList fileLines;
        QVERIFY(LoadKeyUpdateFile(path, fileLines));

        TCommLink link;
        SetCommLink(&link);
        TConfigSession session(&link);
        // The lock replies reach the session as in the program.
        link.Hooks.OnReceive = [&session](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            session.OnReceive(cmd, args, buf, buflen);
        };
        QStringList log;
        connect(&link, &TCommLink::logLine, this, [&log](const QString &text) { log << text; });
        link.SetComPort(sim.device());
        QVERIFY(link.OpenPort());
        Connected = true;

        TFormKeyUpdate page(nullptr, FDir.filePath(QStringLiteral("none.json")));
        page.Hooks.LinkOpen = [&link] { return link.IsOpen(); };
        page.Hooks.UnlockConfig = [&session](bool u, bool a) { return session.UnlockConfig(u, a); };
        page.Hooks.Transmit = [&link](const QString &cmd, int timo) {
            return link.TransmitCommand(cmd, timo, true) && link.LastCommandAccepted();
        };
        page.EditFile->setText(path);
        if (linkAnswer)
            FPrompts.answerMessage(linkAnswer);
        page.btnSendClick();
        link.CloseComm();
        SetCommLink(nullptr);

        QStringList expected{QStringLiteral("01FE")};
        for (int i = 0; i < fileLines.size(); ++i)
            expected << QStringLiteral("02A0%1").arg(i, 2, 10, QLatin1Char('0')) + fileLines[i];
        expected << QStringLiteral("02A0FF");
        const QStringList shown = FPrompts.messageTexts();
        QCOMPARE(Logged(sim.process()), expected);
        if (!otherWrapKey) {
            QCOMPARE(shown, QStringList{QStringLiteral("Key update successfully completed")});
            QCOMPARE(page.ProgressBar1->value(), page.ProgressBar1->maximum());
            QCOMPARE(page.ProgressBar1->maximum(), int(fileLines.size()) + 1);
        } else {
            QCOMPARE(shown.size(), 2);
            QVERIFY2(shown.first().startsWith(QLatin1String("Communication error: 0x02A0")), qPrintable(shown.first()));
            QCOMPARE(shown.last(), QStringLiteral("Error: key update failed (corrupt file)"));
        }
        // The console's log: the commands with every digit of key data masked.
        for (const QString &line : fileLines)
            for (const QString &entry : log)
                QVERIFY2(!entry.contains(line), qPrintable(entry));
        QVERIFY(log.contains(QStringLiteral("02A000") + QString(32, QLatin1Char('*'))));
        QVERIFY(log.contains(QStringLiteral("02A0FF")));
    }
};

ZTEST_REGISTER(TestFormKeyUpdate)
#include "tst_formkeyupdate.moc"
