// The configuration flows end to end: the session drives its pages over the real serial port
// against the reader simulator on a pseudo-terminal; every question is answered from a script
// and every text the user would see is compared.
#include "TestRegistry.h"

#include "FlowTestKit.h"
#include "pages/UEmptyPage.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QTemporaryDir>

namespace {

const QString kDoneRead = QStringLiteral("Done.\r\rConfiguration read successfully from reader");
const QString kDoneSent = QStringLiteral("Done.\r\rConfiguration sent successfully to reader");
const QString kUnlockFailed = QStringLiteral("Error: failed to unlock configuration");
const QString kCommFailure = QStringLiteral("Error: communication failure");
const QString kNoPassword = QStringLiteral("No configuration password set");

// The read list for a ZENTA reader with the test pages: identification, the MIFARE-like page
// (its two codes and the shared byte once), then the technologies page.
const QStringList kReadList{"0102", "0103", "0480", "0460", "0420", "0440", "0425", "0426", "0427"};

// The maker's response rule for a challenge, as the reader checks it.
uint32_t ResponseFor(uint32_t challenge) { return uint32_t(uint64_t(challenge) * 2654435761ULL + 12345ULL); }

QString CommError(int code)
{
    return QString::asprintf("Communication error: 0x%04X\r\rClick Abort to abort\rClick ignore to skip and continue", code);
}

// Everything the user was asked or shown, one readable line each.
QStringList Transcript(const TScriptedPrompts &p)
{
    static const char *const types[] = {"warning", "error", "information", "confirmation"};
    QStringList r;
    for (const auto &s : p.shown) {
        if (s.kind == QLatin1String("message"))
            r << QStringLiteral("message %1 %2: %3").arg(QLatin1String(types[int(s.type)])).arg(s.buttons).arg(s.text);
        else if (s.kind == QLatin1String("input"))
            r << QStringLiteral("input %1 / %2%3").arg(s.caption, s.text, s.buttons ? QStringLiteral(" (masked)") : QString());
        else
            r << QStringLiteral("%1 %2 / %3").arg(s.kind, s.text, s.caption);
    }
    return r;
}

QString Info(const QString &text) { return QStringLiteral("message information %1: %2").arg(int(mbOK)).arg(text); }
QString Error(const QString &text, int buttons = mbOK) { return QStringLiteral("message error %1: %2").arg(buttons).arg(text); }
const QString kAskPassword = QStringLiteral("input Configuration locked / Enter configuration password:  (masked)");
QString KeyCode(uint32_t challenge) { return QStringLiteral("keycode %1 / %2").arg(TConfigSession::UnlockTitle).arg(challenge); }

// Queues answers written as "input:TEXT", "cancel-input", "message:N", "keycode:N", "cancel-keycode".
void Script(TScriptedPrompts &p, const QStringList &answers)
{
    for (const QString &a : answers) {
        if (a.startsWith(QLatin1String("input:")))
            p.answerInput(a.mid(6));
        else if (a == QLatin1String("cancel-input"))
            p.cancelInput();
        else if (a.startsWith(QLatin1String("message:")))
            p.answerMessage(a.mid(8).toInt());
        else if (a.startsWith(QLatin1String("keycode:")))
            p.answerKeyCode(a.mid(8).toUInt());
        else if (a == QLatin1String("cancel-keycode"))
            p.answerKeyCode(0, false);
    }
}

// A page whose control holds an edit that has not been taken into its field yet.
class TEditedPage : public TEmptyPage {
public:
    int field = 0;
    int control = 0;
    void Config2Controls() override { control = field; }
    void Controls2Config() override { field = control; }
};

} // namespace

class TestFlows : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetGlobals(); }

    // A reader without a password: lock query, then the list, no question, and the settings
    // page learns that there is no password. Every reply lands in its page.
    void readWithoutPassword()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        QFile f(state);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("044013\n042025\n048005\n");
        f.close();

        TFlowRig rig;
        QVERIFY(rig.start({"--state", state}));
        ConfigModified = true;
        QVERIFY(rig.session.ReadConfiguration());

        QCOMPARE(rig.written(), QStringList{"01FE"} + kReadList);
        QCOMPARE(Transcript(rig.prompts), QStringList{Info(kDoneRead)});
        QCOMPARE(rig.settings.notices, QStringList{QString()});
        QCOMPARE(ConfigLockState, 1);
        QVERIFY(!ConfigModified);
        QCOMPARE(rig.Mifare().Value, uint8_t(5));
        QCOMPARE(rig.Mifare()._EnableFlagsHF, uint8_t(0x25));
        QCOMPARE(rig.LowFreq()._EnableFlagsHF, uint8_t(0x25));
        QCOMPARE(rig.LowFreq().EnableFlagsLF, uint8_t(0x13));
    }

    // A reader without a lock refuses the lock query: where no reply is needed (the update
    // pages) it counts as unlocked, without a question.
    void lockQueryRefusedMeansNoLock()
    {
        TFlowRig rig;
        QVERIFY(rig.start({"--status", "01FE=5"}));
        QCOMPARE(ConfigLockState, 0);
        QVERIFY(rig.session.UnlockConfig(false, true));
        QCOMPARE(rig.written(), QStringList{"01FE"});
        QVERIFY(rig.prompts.shown.isEmpty());
        QCOMPARE(ConfigLockState, 1);
    }

    void readLocked_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("transcript");
        QTest::addColumn<QStringList>("notices");

        const QString failed = Error(kUnlockFailed, mbRetry | mbCancel);
        QTest::newRow("right password") << QStringList{"input:secret"} << true
                                        << QStringList{"01FE", "01FFsecret"} + kReadList
                                        << QStringList{kAskPassword, Info(kDoneRead)} << QStringList{"secret"};
        QTest::newRow("wrong password, cancel") << QStringList{"input:wrong", "message:" + QString::number(mrCancel)} << false
                                                << QStringList{"01FE", "01FFwrong"} << QStringList{kAskPassword, failed}
                                                << QStringList{};
        QTest::newRow("wrong password, retry, right")
            << QStringList{"input:wrong", "message:" + QString::number(mrRetry), "input:secret"} << true
            << QStringList{"01FE", "01FFwrong", "01FFsecret"} + kReadList
            << QStringList{kAskPassword, failed, kAskPassword, Info(kDoneRead)} << QStringList{"secret"};
        QTest::newRow("line break in the password") << QStringList{"input:sec\nret", "message:" + QString::number(mrCancel)}
                                                    << false << QStringList{"01FE"} << QStringList{kAskPassword, failed}
                                                    << QStringList{};
        QTest::newRow("blank in the password") << QStringList{"input:sec ret", "message:" + QString::number(mrCancel)}
                                               << false << QStringList{"01FE", "01FFsec ret"}
                                               << QStringList{kAskPassword, failed} << QStringList{};
        QTest::newRow("question cancelled") << QStringList{"cancel-input"} << false << QStringList{"01FE"}
                                            << QStringList{kAskPassword} << QStringList{};
    }

    // A locked reader: the password question, "01FF" with the password as text, the list.
    void readLocked()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, result);
        TFlowRig rig;
        QVERIFY(rig.start({"--password", "secret"}));
        Script(rig.prompts, answers);

        QCOMPARE(rig.session.ReadConfiguration(), result);
        QTEST(rig.written(), "written");
        QTEST(Transcript(rig.prompts), "transcript");
        QTEST(rig.settings.notices, "notices");
        QCOMPARE(ConfigLockState, result ? 2 : 0);
    }

    // The password travels as text inside the OSDP packet.
    void readLockedOsdp()
    {
        TFlowRig rig;
        QVERIFY(rig.start({"--protocol", "osdp", "--password", "pa55"}));
        rig.prompts.answerInput(QStringLiteral("pa55"));
        QVERIFY(rig.session.ReadConfiguration());
        QCOMPARE(Transcript(rig.prompts), (QStringList{kAskPassword, Info(kDoneRead)}));
        QCOMPARE(rig.settings.notices, QStringList{"pa55"});
    }

    // A reader that answers a wrong password with a challenge opens with the response code;
    // the wrong password is not passed on to the settings page.
    void unlockWithResponseCode()
    {
        const uint32_t challenge = 0x12345678;
        TFlowRig rig;
        QVERIFY(rig.start({"--password", "secret", "--challenge-on-wrong-password", "--challenge", QString::number(challenge)}));
        Script(rig.prompts, {"input:wrong", "keycode:" + QString::number(ResponseFor(challenge))});

        QVERIFY(rig.session.ReadConfiguration());
        const QStringList unlock{"01FE", "01FFwrong", QString::asprintf("01FF%08X", ResponseFor(challenge))};
        QCOMPARE(rig.written(), unlock + kReadList);
        QCOMPARE(Transcript(rig.prompts), (QStringList{kAskPassword, KeyCode(challenge), Info(kDoneRead)}));
        QVERIFY(rig.settings.notices.isEmpty());
    }

    // The send list: every page's commands, exactly one "0420" with the bits of all owning pages
    // (foreign bits dropped), "02F1" last; the reader stores what it got; usage texts reported.
    void sendConfiguration()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        TFlowRig rig;
        QVERIFY(rig.start({"--state", state}));
        rig.Mifare().Value = 7;
        rig.Mifare()._EnableFlagsHF = 0x01 | 0x04;
        rig.LowFreq().EnableFlagsLF = 0x05;
        rig.LowFreq()._EnableFlagsHF = 0x28 | 0x01;
        QStringList usage;
        int reports = 0;
        rig.session.ReportUsage = [&](const QStringList &u) {
            usage = u;
            ++reports;
        };
        ConfigModified = true;

        QVERIFY(rig.session.SendConfiguration());
        const QStringList w = rig.written();
        QCOMPARE(w.first(), QStringLiteral("01FE"));
        QCOMPARE(w.last(), QStringLiteral("02F1"));
        QCOMPARE(w.filter(QRegularExpression("^0420")), QStringList{"042029"});
        QCOMPARE(w.mid(1, 5), (QStringList{"048007", "046007", "044005", "042029", "042500000000"}));
        QCOMPARE(w.count(QStringLiteral("02F1")), 1);
        QCOMPARE(Transcript(rig.prompts), QStringList{Info(kDoneSent)});
        QCOMPARE(reports, 1);
        QCOMPARE(usage, QStringList{rig.lowFreq.GetReportUse()});
        QVERIFY(!ConfigModified);

        // "02F1" made the reader keep the settings.
        QFile f(state);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList stored = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(stored.contains("042029"));
        QVERIFY(stored.contains("044005"));
        QVERIFY(stored.contains("048007"));
    }

    void resetPassword_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("transcript");
        QTest::addColumn<QStringList>("notices");

        const uint32_t c = 0xCAFE0042;
        const QStringList locked{"--password", "secret", "--challenge", QString::number(c)};
        const QString response = QString::asprintf("01FF%08X", ResponseFor(c));
        QTest::newRow("no password set") << QStringList{} << QStringList{} << false << QStringList{"01FE"}
                                         << QStringList{Info(kNoPassword)} << QStringList{};
        QTest::newRow("right code") << locked << QStringList{"keycode:" + QString::number(ResponseFor(c))} << true
                                    << QStringList{"01FE", "01FFservcode", response}
                                    << QStringList{KeyCode(c), Info("Configuration password reset successfully")}
                                    << QStringList{QString()};
        QTest::newRow("wrong code") << locked << QStringList{"keycode:" + QString::number(ResponseFor(c) + 1)} << false
                                    << QStringList{"01FE", "01FFservcode", QString::asprintf("01FF%08X", ResponseFor(c) + 1)}
                                    << QStringList{KeyCode(c), Error("Error: reset command failed (invalid code)")}
                                    << QStringList{};
        QTest::newRow("key code cancelled") << locked << QStringList{"cancel-keycode"} << false
                                            << QStringList{"01FE", "01FFservcode"} << QStringList{KeyCode(c)} << QStringList{};
        QTest::newRow("service word refused") << (locked + QStringList{"--status", "01FF=5"}) << QStringList{} << false
                                              << QStringList{"01FE", "01FFservcode"}
                                              << QStringList{Error("Error: reset command failed (not supported)")}
                                              << QStringList{};
        QTest::newRow("lock query unanswered") << QStringList{"--drop", "1"} << QStringList{} << false << QStringList{"01FE"}
                                               << QStringList{Error(kCommFailure)} << QStringList{};
    }

    void resetPassword()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, answers);
        TFlowRig rig;
        QVERIFY(rig.start(simArgs));
        Script(rig.prompts, answers);

        QTEST(rig.session.ResetConfigPassword(), "result");
        QTEST(rig.written(), "written");
        QTEST(Transcript(rig.prompts), "transcript");
        QTEST(rig.settings.notices, "notices");
    }

    // Afterwards the reader has no password any more: a read asks nothing.
    void resetPasswordThenRead()
    {
        const uint32_t c = 77;
        TFlowRig rig;
        QVERIFY(rig.start({"--password", "secret", "--challenge", QString::number(c)}));
        rig.prompts.answerKeyCode(ResponseFor(c));
        QVERIFY(rig.session.ResetConfigPassword());
        rig.prompts.clear();
        QVERIFY(rig.session.ReadConfiguration());
        QCOMPARE(Transcript(rig.prompts), QStringList{Info(kDoneRead)});
    }

    void factoryReset_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("transcript");

        QTest::newRow("unlocked") << QStringList{} << QStringList{} << true << QStringList{"01FE", "02FC"} << QStringList{};
        QTest::newRow("locked") << QStringList{"--password", "secret"} << QStringList{"input:secret"} << true
                                << QStringList{"01FE", "01FFsecret", "02FC"} << QStringList{kAskPassword};
        QTest::newRow("refused, abort") << QStringList{"--status", "02FC=6"} << QStringList{"message:" + QString::number(mrAbort)}
                                        << false << QStringList{"01FE", "02FC"}
                                        << QStringList{Error(CommError(0x02FC), mbAbort | mbIgnore)};
        QTest::newRow("password cancelled") << QStringList{"--password", "secret"} << QStringList{"cancel-input"} << false
                                            << QStringList{"01FE"} << QStringList{kAskPassword};
    }

    // No question and no message of its own; on success every page holds its defaults.
    void factoryReset()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, answers);
        QFETCH(bool, result);
        TFlowRig rig;
        QVERIFY(rig.start(simArgs));
        Script(rig.prompts, answers);
        rig.LowFreq().EnableFlagsLF = 0x1F;
        rig.Mifare().Value = 9;
        const QStringList before = LowFreqFields(rig.LowFreq());
        TLowFreqConfig defaults;
        defaults.InitConfig(true);

        QCOMPARE(rig.session.ResetToFactory(), result);
        QTEST(rig.written(), "written");
        QTEST(Transcript(rig.prompts), "transcript");
        QCOMPARE(LowFreqFields(rig.LowFreq()), result ? LowFreqFields(defaults) : before);
        QCOMPARE(rig.Mifare().Value, uint8_t(result ? 0 : 9));
    }

    // A reply that fails in the middle of the list: Abort stops there without "Done." (and the
    // pages keep what they held), Ignore skips the command and the read goes on, but it is no
    // success: the end says how many commands were not answered and which pages kept their
    // previous values, and the log says it too.
    void failingReplyInList_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("transcript");

        const QString err = Error(CommError(0x0425), mbAbort | mbIgnore);
        QTest::newRow("abort") << int(mrAbort) << false << QStringList{"01FE", "0102", "0103", "0480", "0460", "0420", "0440", "0425"}
                               << QStringList{err};
        QTest::newRow("ignore") << int(mrIgnore) << false << QStringList{"01FE"} + kReadList
                                << QStringList{err, QStringLiteral("message warning %1: Warning: the configuration was read "
                                                                   "only in part: 1 of 9 commands were not answered (0425)."
                                                                   "\rThese pages kept their previous values: OTHER ID TYPES")
                                                        .arg(int(mbOK))};
    }

    void failingReplyInList()
    {
        QFETCH(int, answer);
        TFlowRig rig;
        QStringList log;
        QObject::connect(&rig.link, &TCommLink::logLine, &rig.link, [&log](const QString &text, TLogColor) { log << text; });
        QVERIFY(rig.start({"--status", "0425=6"}));
        rig.prompts.answerMessage(answer);
        rig.LowFreq().PreviousEnableFlagsLF = 0x1E;
        rig.Mifare().Value = 9;
        QTEST(rig.session.ReadConfiguration(), "result");
        QTEST(rig.written(), "written");
        QTEST(Transcript(rig.prompts), "transcript");
        // The page whose command went unanswered keeps its values; with Ignore the others
        // take the read over, an Abort changes no page.
        QCOMPARE(rig.LowFreq().PreviousEnableFlagsLF, uint8_t(0x1E));
        QCOMPARE(rig.Mifare().Value == 9, answer == mrAbort);
        QCOMPARE(log.filter(answer == mrAbort ? QStringLiteral("the pages keep their previous values")
                                              : QStringLiteral("These pages kept their previous values: OTHER ID TYPES"))
                     .size(),
                 1);
    }

    // The lock query goes unanswered: an error, unless the caller accepts no reply.
    void lockQueryUnanswered_data()
    {
        QTest::addColumn<bool>("acceptNoReply");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("transcript");
        QTest::newRow("needs an answer") << false << false << QStringList{Error(kCommFailure)};
        QTest::newRow("accepts no reply") << true << true << QStringList{};
    }

    void lockQueryUnanswered()
    {
        QFETCH(bool, acceptNoReply);
        TFlowRig rig;
        QVERIFY(rig.start({"--drop", "1"}));
        QTEST(rig.session.UnlockConfig(true, acceptNoReply), "result");
        QTEST(Transcript(rig.prompts), "transcript");
        QCOMPARE(rig.written(), QStringList{"01FE"});
    }

    // Telling the settings page the password refills every page's controls; an edit made
    // before (then "Setup baudrate", a firmware update, a password reset) stays.
    void passwordNoticeKeepsEdits_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("reset");
        const uint32_t c = 0x1234;
        QTest::newRow("unlock, no password") << QStringList{} << false;
        QTest::newRow("password reset") << QStringList{"--password", "secret", "--challenge", QString::number(c)} << true;
    }

    void passwordNoticeKeepsEdits()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, reset);
        TFlowRig rig;
        TEditedPage edited;
        rig.session.SetPages({&rig.mifare, &rig.lowFreq, &edited, &rig.settings}, &rig.settings);
        QVERIFY(rig.start(simArgs));
        rig.prompts.answerKeyCode(ResponseFor(0x1234));
        edited.control = 7;

        QVERIFY(reset ? rig.session.ResetConfigPassword() : rig.session.UnlockConfig(true, false));
        QCOMPARE(rig.settings.notices, QStringList{QString()});
        QCOMPARE(edited.control, 7);
        QCOMPARE(edited.field, 7);
    }

    // The pages take a read over only once the whole list has come back: a cancelled password
    // question, a failed unlock or a read that stops half-way keeps every edit and the
    // modified flag (and so the working document saved at exit stays as it was).
    void readResetsPagesOnlyWhenUnlocked_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("read");
        const QStringList locked{"--password", "secret"};
        QTest::newRow("question cancelled") << locked << QStringList{"cancel-input"} << false;
        QTest::newRow("wrong password, cancel")
            << locked << QStringList{"input:wrong", "message:" + QString::number(mrCancel)} << false;
        QTest::newRow("right password") << locked << QStringList{"input:secret"} << true;
        QTest::newRow("no password") << QStringList{} << QStringList{} << true;
        // Half of the list answered, then Abort: the replies that came went into a copy that
        // is thrown away.
        QTest::newRow("aborted half-way")
            << QStringList{"--status", "0425=6"} << QStringList{"message:" + QString::number(mrAbort)} << false;
        QTest::newRow("link lost half-way") << QStringList{"--hangup-after", "5"} << QStringList{} << false;
    }

    void readResetsPagesOnlyWhenUnlocked()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, answers);
        QFETCH(bool, read);
        TFlowRig rig;
        QVERIFY(rig.start(simArgs));
        Script(rig.prompts, answers);
        // Edits: one that a reply replaces, and one that only the reset touches.
        rig.LowFreq().EnableFlagsLF = 0x1E;
        rig.LowFreq().PreviousEnableFlagsLF = 0x1E;
        rig.Mifare().Value = 9;
        ConfigModified = true;

        QCOMPARE(rig.session.ReadConfiguration(), read);
        QCOMPARE(ConfigModified, !read);
        QCOMPARE(rig.LowFreq().PreviousEnableFlagsLF, read ? uint8_t(0x01) : uint8_t(0x1E));
        if (!read) {
            QCOMPARE(rig.LowFreq().EnableFlagsLF, uint8_t(0x1E));
            QCOMPARE(rig.Mifare().Value, uint8_t(9));
        }
    }

    // A page that holds a value it cannot send (here taken from a document without a check)
    // stops the send before anything reaches the reader; the message names page and field.
    void sendRefusesInvalidValue()
    {
        TFlowRig rig;
        QVERIFY(rig.start());
        TMemIniFile ini;
        ini.SetStrings({"[FrameLowFreq]", "EMV_AIDLen=2", "EMV_AID=ABC", "EMV_SearchTag=70000"});
        rig.session.LoadAllPages(ini);

        QVERIFY(!rig.session.SendConfiguration());
        QVERIFY(rig.written().isEmpty());
        QCOMPARE(Transcript(rig.prompts),
                 QStringList{Error("Error: the configuration holds invalid settings, nothing was sent"
                                   "\rpage OTHER ID TYPES, field \"AID\" (EMV_AID=ABC): an odd number of hex digits "
                                   "(whole bytes only)"
                                   "\rpage OTHER ID TYPES, field \"Search tag\" (EMV_SearchTag=70000): not a number "
                                   "from 0 to 65535")});

        // Once the document offers usable values the page sends them.
        ini.SetStrings({"[FrameLowFreq]", "EMV_AID=ABCD", "EMV_SearchTag=90"});
        rig.session.LoadAllPages(ini);
        rig.prompts.shown.clear();
        QVERIFY(rig.session.SendConfiguration());
        QCOMPARE(Transcript(rig.prompts), QStringList{Info(kDoneSent)});
        QVERIFY(rig.written().filter(QRegularExpression("^0427A[0-9A-F]02ABCD")).size() == 1);
    }

    // Only what goes on the wire for the connected reader blocks a send: the EMVCo command
    // exists on ZENTA readers only, so on another reader an AID with half a byte (which the
    // page cannot show there) does not stop the send; on a ZENTA reader it does.
    void sendIgnoresInvalidValueNotSent_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("sent");
        QTest::newRow("VOSK Smart") << 3 << true;
        QTest::newRow("ZENTA") << 9 << false;
    }
    void sendIgnoresInvalidValueNotSent()
    {
        QFETCH(int, type);
        QFETCH(bool, sent);
        TFlowRig rig;
        QVERIFY(rig.start());
        ReaderType = ReaderModel = uint8_t(type);
        TMemIniFile ini;
        ini.SetStrings({"[FrameLowFreq]", "EMV_AID=ABC"});
        rig.session.LoadAllPages(ini);
        QCOMPARE(rig.session.SendConfiguration(), sent);
        QCOMPARE(rig.written().contains(QStringLiteral("02F1")), sent);
        QCOMPARE(rig.written().filter(QRegularExpression("^0427")).isEmpty(), true);
    }

    // While a read waits for the reader, a second start of any flow is ignored.
    void secondStartIgnored()
    {
        TFlowRig rig;
        QVERIFY(rig.start());
        QList<bool> second;
        bool busy = false;
        // The second starts arrive while the list is on its way (after the first page reply).
        QObject::connect(&rig.link, &TCommLink::lineReceived, &rig.link, [&](const QString &line) {
            if (second.isEmpty() && line.startsWith(QLatin1String("0480"))) {
                busy = rig.session.Busy();
                second << rig.session.ReadConfiguration() << rig.session.SendConfiguration()
                       << rig.session.ResetToFactory() << rig.session.ResetConfigPassword()
                       << rig.session.UnlockConfig(true, false);
            }
        });
        QVERIFY(rig.session.ReadConfiguration());
        QVERIFY(busy);
        QCOMPARE(second, (QList<bool>{false, false, false, false, false}));
        QCOMPARE(rig.written(), QStringList{"01FE"} + kReadList);
        QCOMPARE(Transcript(rig.prompts), QStringList{Info(kDoneRead)});
        QVERIFY(!rig.session.Busy());
    }
};

ZTEST_REGISTER(TestFlows)
#include "tst_flows.moc"
