// Configuration documents, the FILE menu and the settings file, with real files in a temporary
// folder and the headless pages.
#include "TestRegistry.h"

#include "FlowTestKit.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "pages/UConfigModel.h"
#include "keys/UCryptFile.h"
#include "util/UGlobals.h"
#include "util/UAscii.h"
#include "util/UIniFile.h"
#include "util/UWin1252.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The decrypted INI text of a protected document.
TMemIniFile OpenProtected(const QString &path)
{
    QStringList lines = SplitLinesWin1252(ReadAll(path));
    TAesKey key = DeriveKey("cXp4");
    TMemIniFile ini;
    if (DecryptLines(lines, key))
        ini.SetStrings(lines);
    return ini;
}

// A configuration that differs from the defaults in both pages.
void SetSample(TFlowPages &p)
{
    p.Mifare().Value = 42;
    p.Mifare()._EnableFlagsHF = 0x01;
    p.LowFreq().EnableFlagsLF = 0x1B;
    p.LowFreq()._EnableFlagsHF = 0xA8;
    p.LowFreq().ReadMode = 1;
    p.LowFreq().NrOfBlocks = 3;
    p.LowFreq().SetAIDText(QStringLiteral("A0000000031010"));
    p.LowFreq().EMV_SearchTag = 0x5A;
}

struct TDocEnv {
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    QTemporaryDir dir;
    int updates = 0;
    TDocEnv() { ResetGlobals(); }
    ~TDocEnv() { ResetGlobals(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    void watch(TFlowPages &p)
    {
        p.session.UpdateUI = [this] { ++updates; };
    }
};

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    // Save as, then Open of the same file, restores every page; the file is protected.
    void saveAsThenOpen()
    {
        TDocEnv env;
        TFlowPages pages;
        env.watch(pages);
        SetSample(pages);
        const QStringList lowFreq = LowFreqFields(pages.LowFreq());
        const QString file = env.path(QStringLiteral("reader.rcf"));
        ConfigModified = true;

        env.prompts.answerFile(file);
        QVERIFY(FileSaveAs(pages.session));
        QCOMPARE(DocumentFileName, file);
        QVERIFY(!ConfigModified);
        QVERIFY(SplitLinesWin1252(ReadAll(file)).first().contains(QLatin1String("ENCRYPTED FILE")));
        QCOMPARE(env.prompts.shown.first().kind, QStringLiteral("save"));
        QCOMPARE(env.prompts.shown.first().text, QStringLiteral("VOSK / ZENTA config file (*.rcf);;All files (*.*)"));

        TFlowPages other;
        env.watch(other);
        env.prompts.answerFile(file);
        QVERIFY(FileOpen(other.session));
        QCOMPARE(LowFreqFields(other.LowFreq()), lowFreq);
        QCOMPARE(other.Mifare().Value, uint8_t(42));
        QCOMPARE(other.Mifare()._EnableFlagsHF, uint8_t(0x01));
        QCOMPARE(DocumentFileName, file);
        QVERIFY(env.prompts.messageTexts().isEmpty());
        QVERIFY(env.updates > 0);
    }

    // A plain INI document with one page's section changes only that page, and only the keys
    // it holds: the file is merged into what the pages hold.
    void plainPartialDocument()
    {
        TDocEnv env;
        TFlowPages pages;
        SetSample(pages);
        const QString file = env.path(QStringLiteral("partial.rcf"));
        WriteAll(file, "[FrameLowFreq]\r\nEnableFlagsLF=4\r\nReadMode=2\r\n");
        TFlowPages expected;
        SetSample(expected);
        expected.LowFreq().EnableFlagsLF = 4;
        expected.LowFreq().ReadMode = 2;

        QVERIFY(LoadDocument(pages.session, file));
        QCOMPARE(LowFreqFields(pages.LowFreq()), LowFreqFields(expected.LowFreq()));
        QCOMPARE(pages.Mifare().Value, uint8_t(42));
        QCOMPARE(pages.Mifare()._EnableFlagsHF, uint8_t(0x01));
    }

    // A document without a "CustCodes" (or "IDSourceList") section says nothing about them: the
    // customer codes and ID sources the pages hold stay, and the next send carries them (not
    // "020C00", which would leave the reader accepting no customer code).
    void partialDocumentKeepsCustomerCodes()
    {
        TDocEnv env;
        THeadlessPages pages;
        TConfigSession session;
        session.SetPages(pages.Pages(), pages.SettingsPage());
        session.InitAllPages(true);
        TMemIniFile ini;
        ini.SetStrings({"[CustCodes]", "CustCode000=524331", "[IDSourceList]", "IDSource000=32"});
        session.LoadAllPages(ini);
        const QString file = env.path(QStringLiteral("serial.ini"));
        WriteAll(file, "[FrameSerial]\r\nPrefix=X\r\n");

        QVERIFY(LoadDocument(session, file, TDocumentSource::Chosen));
        const QStringList sent = session.BuildSendList();
        QCOMPARE(sent.filter(QRegularExpression("^020C")), QStringList{"020C0108002B"});
        QCOMPARE(sent.filter(QRegularExpression("^0230")).value(0).mid(4, 2), QStringLiteral("20"));
        QCOMPARE(sent.filter(QRegularExpression("^0501")).value(0).mid(10, 4), QStringLiteral("0158"));
    }

    // A value a page cannot take (half a byte of a key or AID) is not saved altered: Save and
    // Save as refuse and name it; the working document at exit keeps it as it stands, and
    // brings it back marked (a send then still refuses it) rather than as a valid value.
    void invalidValueNotSavedAltered()
    {
        TDocEnv env;
        TFlowPages pages;
        TMemIniFile ini;
        ini.SetStrings({"[FrameLowFreq]", "EMV_AID=ABC"});
        pages.session.LoadAllPages(ini);
        const QString named = QStringLiteral("page OTHER ID TYPES, field \"AID\" (EMV_AID=ABC): an odd number of hex "
                                             "digits (whole bytes only)");

        DocumentFileName = env.path(QStringLiteral("mine.rcf"));
        QVERIFY(!FileSave(pages.session));
        QVERIFY(!FileSaveAs(pages.session));
        QCOMPARE(env.prompts.messageTexts(),
                 QStringList(2, "Error: the configuration holds invalid settings, it was not saved\r" + named));
        QVERIFY(QDir(env.dir.path()).entryList(QDir::Files).isEmpty());

        const QString working = env.path(QStringLiteral("working.rcf"));
        QVERIFY(SaveDocument(pages.session, working, TUnreadableFile::KeepAside));
        QCOMPARE(OpenProtected(working).ReadString("FrameLowFreq", "EMV_AID", {}), QStringLiteral("ABC"));

        TFlowPages next;
        env.prompts.shown.clear();
        QVERIFY(!LoadDocument(next.session, working, TDocumentSource::Chosen));
        QVERIFY(LoadDocument(next.session, working, TDocumentSource::Resumed));
        QCOMPARE(next.session.InvalidFields().size(), 1);
        QCOMPARE(InvalidFieldText(next.session.InvalidFields().first()), named);
        QVERIFY(SaveDocument(next.session, working, TUnreadableFile::KeepAside));
        QCOMPARE(OpenProtected(working).ReadString("FrameLowFreq", "EMV_AID", {}), QStringLiteral("ABC"));
    }

    // Saving over a document that holds a section no page knows keeps that section, whether the
    // document on disk is plain or protected.
    void unknownSectionSurvives_data()
    {
        QTest::addColumn<bool>("protectedBefore");
        QTest::newRow("plain file") << false;
        QTest::newRow("protected file") << true;
    }

    void unknownSectionSurvives()
    {
        QFETCH(bool, protectedBefore);
        TDocEnv env;
        TFlowPages pages;
        const QString file = env.path(QStringLiteral("keep.rcf"));
        const QStringList before{"[FrameFuture]", "Answer=42", "Text= two  blanks ", "", "[FrameLowFreq]", "EnableFlagsLF=1"};
        if (protectedBefore) {
            QString error;
            QVERIFY(WriteDocumentLines(file, before, error));
        } else {
            WriteAll(file, JoinLinesWin1252(before));
        }
        SetSample(pages);

        QVERIFY(SaveDocument(pages.session, file));
        const TMemIniFile ini = OpenProtected(file);
        QCOMPARE(ini.ReadString("FrameFuture", "Answer", QString()), QStringLiteral("42"));
        QCOMPARE(ini.ReadString("FrameFuture", "Text", QString()), QStringLiteral(" two  blanks "));
        QCOMPARE(ini.ReadInteger("FrameLowFreq", "EnableFlagsLF", -1), 0x1B);
        QCOMPARE(ini.ReadInteger("FrameMifare", "Value", -1), 42);
    }

    // A file that is there but cannot be read is never overwritten unasked: Save asks, No keeps
    // it byte for byte, Yes replaces it; the save at exit moves it aside whole.
    void saveOverUnreadableFile_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("ask, no") << int(TUnreadableFile::Ask) << int(mrNo) << false;
        QTest::newRow("ask, yes") << int(TUnreadableFile::Ask) << int(mrYes) << true;
        QTest::newRow("replace") << int(TUnreadableFile::Replace) << -1 << true;
        QTest::newRow("keep aside") << int(TUnreadableFile::KeepAside) << -1 << true;
    }
    void saveOverUnreadableFile()
    {
        QFETCH(int, policy);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        TDocEnv env;
        TFlowPages pages;
        SetSample(pages);
        const QString file = env.path(QStringLiteral("damaged.rcf"));
        QString error;
        QVERIFY(WriteDocumentLines(file, {"[FrameFuture]", "Answer=42"}, error));
        QByteArray damaged = ReadAll(file);
        damaged.chop(7); // a truncated body no longer decrypts
        WriteAll(file, damaged);
        if (answer >= 0)
            env.prompts.answerMessage(answer);

        QCOMPARE(SaveDocument(pages.session, file, TUnreadableFile(policy)), saved);
        if (TUnreadableFile(policy) == TUnreadableFile::Ask) {
            QCOMPARE(env.prompts.shown.size(), 1);
            QVERIFY2(env.prompts.shown.first().text.startsWith(QLatin1String("Warning: the file \"")),
                     qPrintable(env.prompts.shown.first().text));
        } else {
            QVERIFY(env.prompts.shown.isEmpty());
        }
        if (!saved) {
            QCOMPARE(ReadAll(file), damaged);
            return;
        }
        QCOMPARE(OpenProtected(file).ReadInteger("FrameLowFreq", "EnableFlagsLF", -1), 0x1B);
        const bool aside = TUnreadableFile(policy) == TUnreadableFile::KeepAside;
        QCOMPARE(QFile::exists(file + QStringLiteral(".damaged")), aside);
        if (aside)
            QCOMPARE(ReadAll(file + QStringLiteral(".damaged")), damaged);
    }

    // New after Open keeps the file name; Save then writes the defaults over that file.
    void newAfterOpenKeepsName()
    {
        TDocEnv env;
        TFlowPages pages;
        SetSample(pages);
        const QString file = env.path(QStringLiteral("named.rcf"));
        QVERIFY(SaveDocument(pages.session, file));
        env.prompts.answerFile(file);
        QVERIFY(FileOpen(pages.session));

        FileNew(pages.session);
        QCOMPARE(DocumentFileName, file);
        QCOMPARE(pages.Mifare().Value, uint8_t(0));
        QVERIFY(FileSave(pages.session));
        QCOMPARE(env.prompts.shown.size(), 1); // only the open dialog: Save asked nothing

        TFlowPages reloaded;
        SetSample(reloaded);
        QVERIFY(LoadDocument(reloaded.session, file));
        TFlowPages defaults;
        QCOMPARE(LowFreqFields(reloaded.LowFreq()), LowFreqFields(defaults.LowFreq()));
        QCOMPARE(reloaded.Mifare().Value, uint8_t(0));
    }

    // Save without a file name is Save as; cancelling the dialog writes nothing.
    void saveWithoutNameAsks()
    {
        TDocEnv env;
        TFlowPages pages;
        env.prompts.cancelFile();
        QVERIFY(!FileSave(pages.session));
        QCOMPARE(env.prompts.shown.size(), 1);
        QCOMPARE(env.prompts.shown.first().kind, QStringLiteral("save"));
        QVERIFY(DocumentFileName.isEmpty());
        QVERIFY(QDir(env.dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A damaged or truncated protected document leaves every page as it was, says why, and
    // does not become the document the caption names.
    void damagedDocument_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message"); // %1: the file
        const QString damaged = QStringLiteral("Error: the encrypted file is damaged or was not saved by this program\r\r%1");
        QTest::newRow("last body character changed") << "flip" << damaged;
        QTest::newRow("control character inside")
            << "control"
            << "Error: the configuration document is damaged: a setting holds a value that the page cannot take\rpage "
               "OTHER ID TYPES, field \"Enable reading PROX-LF cards\" (EnableFlagsLF=1<SOH><ESC>): not a number\r\r%1";
        QTest::newRow("body cut in the middle") << "truncate" << damaged;
        QTest::newRow("header only") << "header" << "Error: the encrypted file holds no data\r\r%1";
        QTest::newRow("body not Base64") << "garbage" << damaged;
        QTest::newRow("another key") << "otherkey" << damaged;
        QTest::newRow("far too large") << "huge" << "Error: file \"%1\" is too large for a configuration file (more than 4 MiB)";
    }

    void damagedDocument()
    {
        QFETCH(QString, damage);
        TDocEnv env;
        TFlowPages source;
        SetSample(source);
        const QString file = env.path(QStringLiteral("damaged.rcf"));
        QVERIFY(SaveDocument(source.session, file));
        QStringList lines = SplitLinesWin1252(ReadAll(file));
        QVERIFY(lines.size() > 3);
        if (damage == QLatin1String("flip")) {
            // A character inside the last cipher block (its last 21 Base64 characters), clear
            // of the padding group.
            QString body = lines.mid(1).join(QString());
            const qsizetype at = body.size() - 8;
            body[at] = body[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            lines = QStringList{lines.first()};
            for (qsizetype i = 0; i < body.size(); i += 40)
                lines << body.mid(i, 40);
        } else if (damage == QLatin1String("control")) {
            // A document that decrypts cleanly but holds what random bytes look like.
            lines = QStringList{"[FrameLowFreq]", QStringLiteral("EnableFlagsLF=1") + QChar(0x01) + QChar(0x1B)};
            TAesKey key = DeriveKey("cXp4");
            QVERIFY(EncryptLines(lines, key));
        } else if (damage == QLatin1String("truncate")) {
            lines = lines.mid(0, lines.size() / 2);
            lines.last().chop(3);
        } else if (damage == QLatin1String("header")) {
            lines = lines.mid(0, 1);
        } else if (damage == QLatin1String("huge")) {
            lines = QStringList{"[FrameLowFreq]", "EnableFlagsLF=0"};
        } else if (damage == QLatin1String("garbage")) {
            lines = QStringList{lines.first(), "[FrameLowFreq]", "EnableFlagsLF=0"};
        } else {
            TMemIniFile ini;
            source.session.SaveAllPages(ini);
            lines = ini.GetStrings();
            TAesKey key = DeriveKey("dGVzdGtleTE=");
            QVERIFY(EncryptLines(lines, key));
        }
        WriteAll(file, JoinLinesWin1252(lines));
        if (damage == QLatin1String("huge"))
            QVERIFY(QFile::resize(file, 64 * 1024 * 1024)); // sparse: zeros after the plain section

        TFlowPages pages;
        pages.Mifare().Value = 3;
        pages.LowFreq().EnableFlagsLF = 0x02;
        const QStringList before = LowFreqFields(pages.LowFreq());
        DocumentFileName = env.path(QStringLiteral("previous.rcf"));
        ConfigModified = true;
        env.prompts.answerFile(file);

        QVERIFY(!FileOpen(pages.session));
        QCOMPARE(LowFreqFields(pages.LowFreq()), before);
        QCOMPARE(pages.Mifare().Value, uint8_t(3));
        QCOMPARE(DocumentFileName, env.path(QStringLiteral("previous.rcf")));
        QVERIFY(ConfigModified);
        const QStringList shown = env.prompts.messageTexts();
        QCOMPARE(shown.size(), 1);
        QFETCH(QString, message);
        QCOMPARE(shown.first(), message.arg(QDir::toNativeSeparators(file)));
    }

    // A file that is not a configuration document is refused by Open, whatever it holds, and
    // every page stays as it was: it would otherwise open as "nothing changed", and a send
    // would then write the defaults to the reader. So is a file that is not there.
    void notADocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // %1: the file
        const QString noDocument =
            QStringLiteral("Error: the file is not a configuration document (it holds no section of a configuration page)\r\r%1");
        const auto badLine = [](int line) {
            return QStringLiteral("Error: the file is damaged or is not a configuration document (line %1 is not a "
                                  "section, a key or a comment)\r\r").arg(line) + QStringLiteral("%1");
        };
        const QString empty = QStringLiteral("Error: the file is empty, it holds no configuration\r\r%1");
        QByteArray binary;
        for (int i = 0; i < 600; ++i)
            binary.append(char((i * 37 + 11) & 0xFF));
        QTest::newRow("binary") << binary << badLine(1);
        QTest::newRow("program header") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24) << badLine(1);
        QTest::newRow("text without sections") << QByteArray("Readme\r\nThis is a note.\r\n") << badLine(1);
        QTest::newRow("settings of another program") << QByteArray("[Window]\r\nWidth=800\r\n[Recent]\r\nFile1=a.txt\r\n") << noDocument;
        QTest::newRow("keys before any section") << QByteArray("EnableFlagsLF=3\r\n[FrameLowFreq]\r\nReadMode=1\r\n") << badLine(1);
        QTest::newRow("empty file") << QByteArray() << empty;
        QTest::newRow("only comments") << QByteArray("; nothing here\r\n# nor here\r\n\r\n") << noDocument;
        QTest::newRow("protected, no known section") << QByteArray("protected:[Other]\r\nx=1") << noDocument;
        QTest::newRow("protected, empty") << QByteArray("protected:") << empty;
        QTest::newRow("missing") << QByteArray("missing:") << "Error: file \"%1\" not found";
    }

    void notADocument()
    {
        QFETCH(QByteArray, bytes);
        TDocEnv env;
        const QString file = env.path(QStringLiteral("other.rcf"));
        if (bytes.startsWith("protected:")) {
            const QString text = QString::fromLatin1(bytes.mid(10));
            QString error;
            QVERIFY(WriteDocumentLines(file, text.isEmpty() ? QStringList() : text.split("\r\n"), error));
        } else if (bytes != "missing:") {
            WriteAll(file, bytes);
        }
        TFlowPages pages;
        SetSample(pages);
        const QStringList before = LowFreqFields(pages.LowFreq());
        DocumentFileName = env.path(QStringLiteral("previous.rcf"));
        ConfigModified = true;
        env.prompts.answerFile(file);

        QVERIFY(!FileOpen(pages.session));
        QCOMPARE(LowFreqFields(pages.LowFreq()), before);
        QCOMPARE(pages.Mifare().Value, uint8_t(42));
        QCOMPARE(DocumentFileName, env.path(QStringLiteral("previous.rcf")));
        QVERIFY(ConfigModified);
        const QStringList shown = env.prompts.messageTexts();
        QCOMPARE(shown.size(), 1);
        QFETCH(QString, message);
        QCOMPARE(shown.first(), message.arg(QDir::toNativeSeparators(file)));
    }

    // A value of a known key that its field cannot take makes the document damaged: refused
    // with page, field and value named, every page unchanged. What the fields take opens.
    void valuesOfKnownKeys_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("named"); // empty: the document opens
        QTest::newRow("odd AID") << "EMV_AID=ABC" << "page OTHER ID TYPES, field \"AID\" (EMV_AID=ABC)";
        QTest::newRow("AID not hex") << "EMV_AID=A0G0" << "field \"AID\"";
        QTest::newRow("AID above 12 bytes") << "EMV_AID=" + QString(26, 'A') << "field \"AID\"";
        QTest::newRow("byte above 255") << "EnableFlagsLF=256" << "field \"Enable reading PROX-LF cards\"";
        QTest::newRow("negative byte") << "ReadMode=-1" << "field \"ISO15693 read mode\"";
        QTest::newRow("not a number") << "FirstBlock=1x" << "field \"First block\"";
        QTest::newRow("word above 65535") << "EMV_SearchTag=65536" << "field \"Search tag\"";
        QTest::newRow("control character") << QStringLiteral("EMV_FileNo=2\x01") << "field \"File number\" (EMV_FileNo=2<SOH>)";
        QTest::newRow("empty AID") << "EMV_AID=" << "";
        QTest::newRow("lower-case AID") << "EMV_AID=a0000000031010" << "";
        QTest::newRow("hex number") << "EMV_SearchTag=$9F02" << "";
        QTest::newRow("blanks around a number") << "EnableFlagsLF= 31 " << "";
        QTest::newRow("unknown key keeps anything") << QStringLiteral("Future=\x01\x02 anything") << "";
    }

    void valuesOfKnownKeys()
    {
        QFETCH(QString, line);
        QFETCH(QString, named);
        TDocEnv env;
        const QString file = env.path(QStringLiteral("values.rcf"));
        WriteAll(file, JoinLinesWin1252({"[FrameLowFreq]", line, "EMV_RecNo=77"}));
        TFlowPages pages;
        SetSample(pages);
        const QStringList before = LowFreqFields(pages.LowFreq());
        env.prompts.answerFile(file);

        QCOMPARE(FileOpen(pages.session), named.isEmpty());
        const QStringList shown = env.prompts.messageTexts();
        if (named.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
            QCOMPARE(pages.LowFreq().EMV_RecNo, uint8_t(77));
            return;
        }
        QCOMPARE(LowFreqFields(pages.LowFreq()), before);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QLatin1String("Error: the configuration document is damaged")),
                 qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(named), qPrintable(shown.first()));
        QVERIFY(shown.first().contains(QDir::toNativeSeparators(file)));
    }

    // What the tool writes, it opens again: a value may hold any character a document can
    // carry (every byte but the line breaks; the zero byte is stored as "?"), and a name from
    // a hand-made file with a control character in it is written with a blank instead.
    void ownDocumentsAlwaysOpen()
    {
        TDocEnv env;
        QString every;
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n')
                every += FromWin1252(QByteArray(1, char(b)));
        const QString file = env.path(QStringLiteral("own.rcf"));
        WriteAll(file, JoinLinesWin1252({"[FrameFuture]", "Every=" + every, QStringLiteral("Ke\x01y=1"), "[x=y]z",
                                         "\tIndented\t= 3", "[Odd", QStringLiteral("[Sec\x1Btion]"), "x=2", "[]", "e=1",
                                         "[FrameLowFreq]", "EnableFlagsLF=1"}));
        TFlowPages pages;
        SetSample(pages);
        QVERIFY(SaveDocument(pages.session, file));

        TFlowPages other;
        QVERIFY(LoadDocument(other.session, file, TDocumentSource::Chosen));
        QVERIFY2(env.prompts.messageTexts().isEmpty(), qPrintable(env.prompts.messageTexts().join('|')));
        QCOMPARE(LowFreqFields(other.LowFreq()), LowFreqFields(pages.LowFreq()));
        const TMemIniFile ini = OpenProtected(file);
        QString stored = every;
        stored[0] = QLatin1Char('?'); // the zero byte
        QCOMPARE(ini.ReadString("FrameFuture", "Every", QString()), stored);
        QCOMPARE(ini.ReadString("FrameFuture", "Ke y", QString()), QStringLiteral("1"));
        QCOMPARE(ini.ReadString("Sec tion", "x", QString()), QStringLiteral("2"));
        QCOMPARE(ini.ReadString("FrameFuture", "[x", QString()), QStringLiteral("y]z"));
        QCOMPARE(ini.ReadString("FrameFuture", "Indented", QString()), QStringLiteral(" 3"));
        QCOMPARE(ini.ReadString("", "e", QString()), QStringLiteral("1"));

        // And again: saving what was opened gives the same file.
        const QByteArray first = ReadAll(file);
        QVERIFY(SaveDocument(other.session, file));
        QCOMPARE(ReadAll(file), first);
    }

    // Every single-character change of a protected document's body: the container catches a
    // change in the last block; further up a block decrypts to random bytes, which the line
    // and value checks must catch. What still opens differs from the saved text mostly only in
    // the few bits the change flips in the block after it (a digit that became another digit).
    void singleCharacterDamage()
    {
        TDocEnv env;
        TFlowPages source;
        SetSample(source);
        const QString file = env.path(QStringLiteral("sample.rcf"));
        QVERIFY(SaveDocument(source.session, file));
        const QByteArray saved = ReadAll(file);
        QStringList original = SplitLinesWin1252(saved);
        const QString header = original.first();
        const QString body = original.mid(1).join(QString());
        {
            TAesKey key = DeriveKey("cXp4");
            QVERIFY(DecryptLines(original, key));
        }
        const QByteArray plain = JoinLinesWin1252(original);
        static const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        int changes = 0, opened = 0, garbled = 0;
        QString example;
        for (qsizetype at = 0; at < body.size(); ++at) {
            const qsizetype digit = alphabet.indexOf(body[at]);
            if (digit < 0)
                continue; // padding
            for (int delta : {1, 17, 42}) {
                QString damaged = body;
                damaged[at] = alphabet[(digit + delta) % 64];
                QStringList lines{header};
                for (qsizetype i = 0; i < damaged.size(); i += 40)
                    lines << damaged.mid(i, 40);
                WriteAll(file, JoinLinesWin1252(lines));
                ++changes;
                TFlowPages pages;
                if (!LoadDocument(pages.session, file))
                    continue;
                ++opened;
                QStringList text = lines;
                TAesKey key = DeriveKey("cXp4");
                QVERIFY(DecryptLines(text, key));
                const QByteArray got = JoinLinesWin1252(text);
                int differ = 0;
                for (qsizetype i = 0; i < std::min(got.size(), plain.size()); ++i)
                    differ += got[i] != plain[i];
                if (got.size() != plain.size() || differ > 2) {
                    ++garbled;
                    example = CtrlToNames(text.join(QStringLiteral(" | ")));
                }
            }
        }
        qInfo("%d changes, %d opened, %d of them with a garbled block", changes, opened, garbled);
        // A garbled block that happens to look like a key of printable characters with a value
        // in an unknown key cannot be told from a real one: a few in a thousand remain (a
        // check on the characters alone let about thirty in a thousand through).
        QVERIFY2(garbled * 200 <= changes, qPrintable(example));
    }

    // A missing document (the working document at the first start) changes nothing and says
    // nothing; neither does an empty file.
    void missingOrEmptyDocument_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("missing") << false;
        QTest::newRow("empty file") << true;
    }

    void missingOrEmptyDocument()
    {
        QFETCH(bool, create);
        TDocEnv env;
        TFlowPages pages;
        SetSample(pages);
        const QStringList before = LowFreqFields(pages.LowFreq());
        const QString file = env.path(QStringLiteral("none.rcf"));
        if (create)
            WriteAll(file, QByteArray());
        ConfigModified = true;
        QVERIFY(LoadDocument(pages.session, file));
        QCOMPARE(LowFreqFields(pages.LowFreq()), before);
        QVERIFY(!ConfigModified);
        QVERIFY(env.prompts.messageTexts().isEmpty());
    }

    // A file that cannot be written shows the reason and changes nothing else.
    void unwritableDocument()
    {
        TDocEnv env;
        TFlowPages pages;
        ConfigModified = true;
        const QString file = env.path(QStringLiteral("no/such/folder/x.rcf"));
        QVERIFY(!SaveDocument(pages.session, file));
        QVERIFY(ConfigModified);
        const QStringList shown = env.prompts.messageTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith(QLatin1String("Error: cannot write file")));
    }

    // The per-user folder, the working document and the settings file.
    void paths()
    {
        QTemporaryDir root;
        qputenv("ZENTA_APPDATA_DIR", root.path().toLocal8Bit());
        const QString folder = QDir(root.path()).filePath(QStringLiteral("ORVAN/ZENTA configuration tool")) + QLatin1Char('/');
        QCOMPARE(QDir::cleanPath(ApplicationFolder()) + QLatin1Char('/'), QDir::cleanPath(folder) + QLatin1Char('/'));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(SettingsFileName()).fileName(), QStringLiteral("ZENTA configuration tool.ini"));
        QCOMPARE(QFileInfo(DefaultDocumentName()).fileName(), QStringLiteral("ZENTA configuration tool.rcf"));
        QCOMPARE(QFileInfo(DefaultDocumentName()).dir(), QDir(folder));
        qunsetenv("ZENTA_APPDATA_DIR");
    }

    // The settings file is written key by key into what it holds: keys of other owners and of
    // other versions stay; "autoupdatecheck" goes back unchanged.
    void settingsRoundTrip()
    {
        TDocEnv env;
        const QString file = env.path(QStringLiteral("settings.ini"));
        WriteAll(file, "[options]\r\nautoupdatecheck=0\r\nfuture=yes\r\n\r\n[communication]\r\ncomport=COM4\r\nbaudrate=6\r\n");

        TAppSettings settings;
        QString port;
        settings.Clients.append({[&](const TMemIniFile &F) { port = F.ReadString("communication", "comport", "COM1"); },
                                 [&](TMemIniFile &F) { F.WriteString("communication", "comport", port); }});
        settings.LoadSettings(file);
        QCOMPARE(settings.AutoUpdateCheck, false);
        QCOMPARE(port, QStringLiteral("COM4"));

        port = QStringLiteral("/dev/ttyUSB0");
        QVERIFY(settings.SaveSettings(file));
        TMemIniFile ini;
        ini.SetStrings(SplitLinesWin1252(ReadAll(file)));
        QCOMPARE(ini.ReadString("options", "autoupdatecheck", QString()), QStringLiteral("0"));
        QCOMPARE(ini.ReadString("options", "future", QString()), QStringLiteral("yes"));
        QCOMPARE(ini.ReadString("communication", "comport", QString()), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(ini.ReadString("communication", "baudrate", QString()), QStringLiteral("6"));
    }

    // Without a settings file every value keeps its default.
    void settingsMissing()
    {
        TDocEnv env;
        TAppSettings settings;
        bool asked = false;
        settings.Clients.append({[&](const TMemIniFile &F) { asked = F.ReadSections().isEmpty(); }, nullptr});
        settings.LoadSettings(env.path(QStringLiteral("missing.ini")));
        QVERIFY(settings.AutoUpdateCheck);
        QVERIFY(asked);
    }

    // A document being saved in a loop by another process, killed at random moments: the file
    // on disk is always one complete document, the old one or the new one.
    void killDuringSave()
    {
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/flows_savehelper");
        if (!QFileInfo(helper).isExecutable())
            QSKIP("flows_savehelper not built");
        TDocEnv env;
        const QString file = env.path(QStringLiteral("working.rcf"));
        QRandomGenerator rng(20260);
        for (int round = 0; round < 12; ++round) {
            QProcess proc;
            proc.start(helper, {file});
            QVERIFY(proc.waitForStarted(5000));
            // Wait until the helper has written at least once, then kill it somewhere inside
            // a later save.
            QVERIFY(proc.waitForReadyRead(5000));
            QTest::qWait(int(rng.bounded(1, 40)));
            ::kill(pid_t(proc.processId()), SIGKILL);
            QVERIFY(proc.waitForFinished(5000));

            QStringList lines = SplitLinesWin1252(ReadAll(file));
            QVERIFY(!lines.isEmpty());
            TAesKey key = DeriveKey("cXp4");
            const TCryptResult r = DecryptLines(lines, key);
            QVERIFY2(r.ok(), qPrintable(r.error));
            TMemIniFile ini;
            ini.SetStrings(lines);
            const int variant = ini.ReadInteger("FrameMifare", "Value", -1);
            QVERIFY2(variant == 1 || variant == 2, qPrintable(lines.join('|')));
            // Each variant is complete: the technologies page's section is whole.
            QCOMPARE(ini.ReadSection("FrameLowFreq").size() >= 10, true);
            QCOMPARE(ini.ReadInteger("FrameLowFreq", "EnableFlagsLF", -1), variant == 1 ? 0x01 : 0x1F);
        }
    }
};

ZTEST_REGISTER(TestDocuments)
#include "tst_documents.moc"
