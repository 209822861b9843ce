// zentactl set-baud and set-address: change the reader's own baud rate or OSDP address, as
// "Setup baudrate" and "Setup OSDP device address" do in the configuration tool, then connect
// again at the new setting to see that the reader answers there.
#include "FlowSession.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

using namespace zentactl;

namespace {

// The password prompts, and the link's selection question answered with the value given on
// the command line.
class TSettingPrompts : public TPasswordPrompts {
public:
    // Keeps the index chosen on the command line so that Select can hand it back later; the
    // password and whether one was given pass to the base prompts unchanged.
    TSettingPrompts(const QString &password, bool given, int index) : TPasswordPrompts(password, given), FIndex(index) {}
    // Answers the link's selection question without asking anyone. The prompt, tip and items are
    // ignored, and the stored index is returned with true, meaning a choice was made. For a baud
    // change the index is a position in BaudRates; for an address change it is the address itself.
    bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index) override
    {
        (void)prompt, (void)tip, (void)items;
        index = FIndex;
        return true;
    }

private:
    // Fixed at construction, so every selection question in the run gets the same answer.
    int FIndex;
};

enum class TSetting { Baud, Address };

// Shared body of both verbs. The setting picks the description, the positional argument, the check
// on the value, the link's setup call and the messages. The order is: parse, validate, connect at
// the current setting, refuse or stop early, unlock, change, close, reopen and identify.
int RunSetting(const QStringList &args, TSetting setting)
{
    const bool baud = setting == TSetting::Baud;
    const QString verb = baud ? QStringLiteral("set-baud") : QStringLiteral("set-address");
    QCommandLineParser parser;
    if (baud) {
        QStringList rates;
        // This list only feeds the help text; the value check below searches BaudRates itself.
        for (int r : BaudRates)
            rates << QString::number(r);
        parser.setApplicationDescription(QStringLiteral(
            "Connects to the reader at --baud, unlocks its configuration and changes the rate the reader "
            "listens at to RATE (one of %1), which the reader stores. Then connects again at RATE and "
            "identifies the reader, to see that it answers there; from then on use --baud RATE.")
                                             .arg(rates.join(QStringLiteral(", "))));
        parser.addPositionalArgument(QStringLiteral("RATE"), QStringLiteral("The new baud rate."), QStringLiteral("RATE"));
    } else {
        parser.setApplicationDescription(QStringLiteral(
            "Connects to the reader at --address, unlocks its configuration and changes the reader's OSDP "
            "address to ADDR (0 to 126), which the reader stores. Then connects again at ADDR and identifies "
            "the reader, to see that it answers there; from then on use --address ADDR. Only readers of "
            "the OSDP models have an address."));
        parser.addPositionalArgument(QStringLiteral("ADDR"), QStringLiteral("The new OSDP address."), QStringLiteral("ADDR"));
    }
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    int code = ExitOk;
    if (!ParseVerbArgs(parser, verb, args, code))
        return code;
    const QStringList values = parser.positionalArguments();
    // No value, or two or more values, is a usage error before any port is opened.
    if (values.size() != 1)
        return UsageError(parser, verb, baud ? QStringLiteral("name exactly one baud rate")
                                             : QStringLiteral("name exactly one OSDP address"));
    bool ok = false;
    const int value = values.first().toInt(&ok);
    // -1 marks a value that was not accepted. A rate found as the third entry of BaudRates gives
    // index 2; an address of 5 gives index 5.
    int index = -1;
    if (baud) {
        const auto it = std::find(BaudRates.cbegin(), BaudRates.cend(), value);
        // ok is checked as well, because a failed toInt yields 0 and must not be matched against
        // the rate table.
        if (ok && it != BaudRates.cend())
            index = int(it - BaudRates.cbegin());
    } else if (ok && value >= 0 && value <= 126) {
        index = value;
    }
    // The rate list is built again only for the error message, which names the allowed rates or
    // the range 0 to 126.
    if (index < 0) {
        QStringList rates;
        for (int r : BaudRates)
            rates << QString::number(r);
        return UsageError(parser, verb, baud ? QStringLiteral("invalid baud rate %1 (%2)").arg(values.first(), rates.join(QStringLiteral(", ")))
                                             : QStringLiteral("invalid OSDP address %1 (0 to 126)").arg(values.first()));
    }

    // The prompts and the scope object that takes them live to the end of the function, so they
    // cover the connect, unlock and setup calls below.
    TSettingPrompts prompts(GivenPassword(parser), PasswordGiven(parser), index);
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    TCommLink &link = reader.Link;
    // The window offers the address only for the OSDP models: the others have none to change.
    if (!baud && !IsOsdpModel(ReaderType)) {
        PrintError(QStringLiteral("Error: this reader model has no OSDP address"));
        return ExitFailed;
    }
    // A value equal to the link's current setting ends with exit 0 before anything is unlocked or
    // written.
    if (baud ? link.BaudRate() == value : link.DeviceAddr() == value) {
        Out() << (baud ? QStringLiteral("The reader already listens at %1 baud") : QStringLiteral("The reader already has OSDP address %1"))
                     .arg(value)
              << Qt::endl;
        return ExitOk;
    }
    // The arguments match the module verb's unlock(update, accept_noreply), so this call is an
    // update unlock that does not accept a missing reply.
    if (!reader.Session.UnlockConfig(true, false))
        return ExitFailed;
    // Only a return of 1 counts as success. The setup call gets its choice through the Select
    // override above, which returns the index checked earlier.
    if ((baud ? link.SetupBaudrate() : link.SetupDeviceAddr()) != 1)
        return ExitFailed;

    // A new connection at the new setting, as the person would make after the change: only a
    // reader that identifies itself there is known to have taken it.
    link.CloseComm();
    // A port that cannot be reopened exits with ExitNoPort rather than ExitFailed, so scripts can
    // tell it apart from a reader that does not answer.
    if (!link.OpenPort()) {
        PrintError(QStringLiteral("Error: failed to open %1\r%2").arg(link.GetComPort(), link.PortErrorString()));
        return ExitNoPort;
    }
    // A failure here comes after the setup call returned 1, so the reader may already hold the new
    // value while not answering at it.
    if (!link.Identify(false)) {
        PrintError(baud ? QStringLiteral("Error: the reader does not answer at %1 baud").arg(value)
                        : QStringLiteral("Error: the reader does not answer at OSDP address %1").arg(value));
        return ExitFailed;
    }
    Out() << (baud ? QStringLiteral("The reader answers at %1 baud") : QStringLiteral("The reader answers at OSDP address %1")).arg(value)
          << Qt::endl;
    return ExitOk;
}

int RunSetBaud(const QStringList &args) { return RunSetting(args, TSetting::Baud); }
int RunSetAddress(const QStringList &args) { return RunSetting(args, TSetting::Address); }

} // namespace

ZENTACTL_VERB(setbaud, "set-baud", "Change the reader's baud rate.", RunSetBaud);
ZENTACTL_VERB(setaddress, "set-address", "Change the reader's OSDP address.", RunSetAddress);
