// zentactl reset-password: remove a forgotten configuration password with the maker's
// challenge and response, in two runs, so that a script (or a person on the phone to the
// maker's support) can do it step by step.
#include "FlowSession.h"

#include "util/UGlobals.h"

using namespace zentactl;

namespace {

// reset-password ends with 4 when the reader has no configuration password to reset.
constexpr int ExitNoPassword = 4;

const QString kNoPassword = QStringLiteral("No configuration password set");

// The flow's key-code question: the challenge is the result of the first step, printed on
// stdout as the window's dialog shows it (an unsigned decimal number), and the question is
// then left unanswered: the response code comes with the second run. The flow's other
// messages go to stderr, so that stdout holds the challenge alone.
class TChallengePrompts : public TConsolePrompts {
public:
    uint32_t Challenge = 0;
    bool NoPassword = false;

    bool GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response) override
    {
        (void)title;
        Challenge = challenge;
        response = 0;
        return false;
    }
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override
    {
        if (text == kNoPassword) {
            NoPassword = true;
            Err() << text << Qt::endl;
            return mrOk;
        }
        return TConsolePrompts::MessageDlg(text, type, buttons, caption);
    }
};

int RunResetPassword(const QStringList &args)
{
    const QString verb = QStringLiteral("reset-password");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Removes a forgotten configuration password, in two steps. Without --response: asks the reader for "
        "a challenge and prints it on stdout (an unsigned decimal number). Give the challenge to the maker's "
        "support, who answers with a response code. With --response CODE: sends the response code and says "
        "whether the reader is unlocked, without a password from then on. The reader keeps its challenge "
        "until it gets an answer; every new first step hands out a new challenge, and a wrong response code "
        "uses the challenge up."));
    AddLinkOptions(parser);
    parser.addOption({QStringLiteral("response"),
                      QStringLiteral("The response code to the reader's challenge, an unsigned decimal number."),
                      QStringLiteral("CODE")});
    SetExitCodes(parser, {{ExitOk, QStringLiteral("the challenge was printed; with --response: the password was "
                                                  "removed")},
                          {ExitFailed, QStringLiteral("failure: the reader does not answer or refuses, or the "
                                                      "response code is wrong")},
                          {ExitUsage, QStringLiteral("wrong usage")},
                          {ExitNoPort, QStringLiteral("the port cannot be opened")},
                          {ExitNoPassword, QStringLiteral("the reader has no configuration password to reset")}});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, verb, args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, verb, QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    const bool answer = parser.isSet(QStringLiteral("response"));
    uint32_t response = 0;
    if (answer) {
        // As the key-code dialog takes it: digits only, at most 32 bits.
        const QString text = parser.value(QStringLiteral("response"));
        bool ok = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
        const qulonglong value = ok ? text.toULongLong(&ok) : 0;
        if (!ok || value > 0xFFFFFFFFULL)
            return UsageError(parser, verb,
                              QStringLiteral("invalid response code %1 (an unsigned decimal number up to 4294967295)").arg(text));
        response = uint32_t(value);
    }

    TChallengePrompts prompts;
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;

    if (!answer) {
        UnlockChallenge = 0;
        reader.Session.ResetConfigPassword();
        if (prompts.NoPassword)
            return ExitNoPassword;
        if (prompts.Challenge == 0)
            return ExitFailed;
        Out() << prompts.Challenge << Qt::endl;
        Err() << "Give this challenge to the maker's support, then run: zentactl reset-password --port "
              << parser.value(QStringLiteral("port")) << " --response CODE" << Qt::endl;
        return ExitOk;
    }

    // The second half of the reset flow. The challenge is the reader's from the first run: asking
    // for it again would hand out a new one, which the response code does not answer.
    TCommLink &link = reader.Link;
    ConfigLockState = 0;
    if (!link.TransmitCommand(QStringLiteral("01FE"), TConfigSession::CommandTimeout, false)) {
        PrintError(QStringLiteral("Error: communication failure"));
        return ExitFailed;
    }
    if (ConfigLockState == 1) {
        Err() << kNoPassword << Qt::endl;
        return ExitNoPassword;
    }
    link.TransmitCommand(QString::asprintf("01FF%08X", response), TConfigSession::CommandTimeout, true);
    if (ConfigLockState != 1) {
        PrintError(QStringLiteral("Error: reset command failed (invalid code)"));
        return ExitFailed;
    }
    Out() << "Configuration password reset successfully" << Qt::endl;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(resetpassword, "reset-password", "Remove a forgotten password (challenge, response).",
              RunResetPassword);
