// zentactl keys: make a key update file with a new master key, and send a key update file to a
// reader. Nothing secret is printed unless asked for: the master key exists only wrapped, in the
// file, and with --show-key once on stdout.
#include "FlowSession.h"

#include "keys/UKeyGenerate.h"
#include "keys/USecureZero.h"

#include <QDir>
#include <QFileInfo>

using namespace zentactl;

namespace {

// This help is printed only for "help", "-h" or "--help" in place of a subcommand. Each subcommand
// has its own --help through its parser.
QString KeysHelp()
{
    return QStringLiteral(
        "Usage: zentactl keys send [options] --port P FILE.zkey\n"
        "       zentactl keys new [options] -o FILE.zkey [--ble --nfc --qr --traxid]\n"
        "\n"
        "  send   Connects to the reader, unlocks its configuration and sends the key\n"
        "         update file line by line; the reader unwraps and stores the master\n"
        "         keys.\n"
        "  new    Generates a new master key and writes it into a key update file for the\n"
        "         chosen channels, wrapped as the tool's key generator does.\n"
        "\n"
        "\"zentactl keys send --help\" and \"zentactl keys new --help\" describe their\n"
        "options.\n"
        "Exit codes: 0 success, 1 failure, 2 wrong usage, 3 the port cannot be opened.\n");
}

int RunKeysSend(const QStringList &args)
{
    const QString verb = QStringLiteral("keys send");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the key update file FILE, connects to the reader, unlocks its configuration and sends "
        "every line of the file, followed by the command on which the reader unwraps and stores the "
        "master keys, as Send on the KEY UPDATE page does. Progress goes to stderr. Exit code 0 only "
        "when the reader accepted the file."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    AddJsonOption(parser, QStringLiteral("file (the key update file sent), commands (number of commands sent: the lines and the store command), ")
                              + QString::fromLatin1(ReaderJsonFields)
                              + QStringLiteral(". Printed when the reader accepted the file; no key is in it."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The key update file to send."),
                                 QStringLiteral("FILE.zkey"));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, verb, args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return UsageError(parser, verb, QStringLiteral("name exactly one key update file"));
    const QString file = files.first();
    // The file first: one that cannot be sent ends the run before the reader is touched.
    {
        // The lines are loaded only to check the file and are dropped at the end of the block.
        // SendKeyUpdateFile reads the file again itself.
        QStringList lines;
        if (!LoadKeyUpdateFile(file, lines)) {
            PrintError(QStringLiteral("Error: %1 \"%2\"").arg(QString::fromLatin1(KeyMsgInvalidFile).toLower(),
                                                              QDir::toNativeSeparators(file)));
            return ExitFailed;
        }
    }

    TPasswordPrompts prompts(GivenPassword(parser), PasswordGiven(parser));
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    // The maximum is set by ProgressMaximum and read both by the progress lines and by the JSON
    // "commands" field, so it is the count the sending reported.
    int maximum = 0;
    TKeySendHooks hooks;
    hooks.LinkOpen = [&reader] { return reader.Link.IsOpen(); };
    hooks.UnlockConfig = [&reader](bool update, bool accept_noreply) { return reader.Session.UnlockConfig(update, accept_noreply); };
    // A command counts as sent only when it was transmitted and the reader also accepted it, so
    // one refused line fails the send.
    hooks.Transmit = [&reader](const QString &cmd, int timo) {
        return reader.Link.TransmitCommand(cmd, timo, true) && reader.Link.LastCommandAccepted();
    };
    hooks.ProgressMaximum = [&maximum](int m) { maximum = m; };
    // Position 0 prints nothing. The first line appears after the first command, for example "Key
    // update: 1 of 5".
    hooks.Progress = [&maximum](int position) {
        if (position > 0)
            Note() << "Key update: " << position << " of " << maximum << Qt::endl;
    };
    if (!SendKeyUpdateFile(file, hooks))
        return ExitFailed;
    // JSON is printed only after the reader accepted the file. A PrintJson failure turns the exit
    // code into a failure even though the keys were sent.
    if (JsonWanted(parser))
        return PrintJson(ReaderJson(reader.Link, {{QStringLiteral("file"), QDir::toNativeSeparators(file)},
                                                  {QStringLiteral("commands"), maximum}}))
                   ? ExitOk
                   : ExitFailed;
    return ExitOk;
}

int RunKeysNew(const QStringList &args)
{
    const QString verb = QStringLiteral("keys new");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Generates a new Mobile ID master key from the system's cryptographically strong generator and "
        "writes it into the key update file given with -o, once for each chosen channel, wrapped with "
        "the wrap key of the tool's key generator (which readers unwrap it with). Without a channel "
        "option the file holds BLE, NFC and QR, as the generator of the configuration tool writes it. "
        "The key is not printed unless --show-key is given. An existing file is replaced only with --force."));
    AddRequiredOption(parser,
                      {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The key update file to write."),
                       QStringLiteral("FILE.zkey")},
                      QStringLiteral("-o FILE.zkey"));
    parser.addOption({QStringLiteral("ble"), QStringLiteral("Include the key for BLE.")});
    parser.addOption({QStringLiteral("nfc"), QStringLiteral("Include the key for NFC.")});
    parser.addOption({QStringLiteral("qr"), QStringLiteral("Include the key for QR.")});
    parser.addOption({QStringLiteral("traxid"), QStringLiteral("Include the key for TRAXID.")});
    parser.addOption({QStringLiteral("force"), QStringLiteral("Replace an existing file.")});
    parser.addOption({QStringLiteral("show-key"),
                      QStringLiteral("Print the new master key once on stdout (32 hexadecimal digits, alone on its "
                                     "line), once the file is written, e.g. for a credential system; the message "
                                     "about the file then goes to stderr.")});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, verb, args, code))
        return code;
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return UsageError(parser, verb, QStringLiteral("-o FILE.zkey is required"));
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, verb, QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    if (!CheckOutputPath(output))
        return ExitFailed;
    // An existing path stops the run unless --force is given. CheckOutputPath has already been
    // consulted by this point.
    if (QFileInfo::exists(output) && !parser.isSet(QStringLiteral("force"))) {
        PrintError(QStringLiteral("Error: file \"%1\" exists (--force replaces it)").arg(QDir::toNativeSeparators(output)));
        return ExitFailed;
    }
    bool ble = parser.isSet(QStringLiteral("ble")), nfc = parser.isSet(QStringLiteral("nfc"));
    bool qr = parser.isSet(QStringLiteral("qr")), traxid = parser.isSet(QStringLiteral("traxid"));
    // BLE, NFC and QR are chosen by default. TRAXID is included only when named, so "--traxid"
    // alone writes a file with TRAXID only.
    if (!ble && !nfc && !qr && !traxid)
        ble = nfc = qr = true;

    const bool showKey = parser.isSet(QStringLiteral("show-key"));
    // The new key is held in a QString, which is wiped below once it has been printed or not
    // printed.
    QString key = NewMasterKey();
    QList<TKeyInfo> entries = GeneratorEntries(key, ble, nfc, qr, traxid);
    TAesKey wrapKey = GeneratorWrapKey();
    QString error;
    const bool saved = SaveKeys(output, wrapKey, entries, error);
    // The wrap key and every entry's key string are wiped whether the save succeeded or not,
    // before the result is acted on.
    SecureZero(wrapKey);
    for (TKeyInfo &e : entries)
        SecureWipe(e.key_str);
    // Only the key of a file that was written: one printed for a file that is not there
    // would be a key no reader gets.
    if (saved && showKey) {
        Out() << key << Qt::endl;
        Out().flush();
    }
    // The key is wiped right after the optional print, before any error handling, so no path below
    // keeps it.
    SecureWipe(key);
    if (!saved) {
        PrintError(error);
        return ExitFailed;
    }
    QStringList channels;
    // The names and chosen arrays are parallel, in the option order. The default choice therefore
    // prints "BLE, NFC, QR".
    const char *const names[] = {"BLE", "NFC", "QR", "TRAXID"};
    const bool chosen[] = {ble, nfc, qr, traxid};
    for (int i = 0; i < 4; ++i)
        if (chosen[i])
            channels << QString::fromLatin1(names[i]);
    // With --show-key, stdout holds the key alone.
    (showKey ? Note() : Out()) << "Key update file written to " << QDir::toNativeSeparators(output) << " ("
                              << channels.join(QStringLiteral(", ")) << ")" << Qt::endl;
    return ExitOk;
}

int RunKeys(const QStringList &args)
{
    // value(0) gives an empty string when no argument follows "keys", which leads to the "name
    // send or new" usage error. Each subcommand gets the arguments after its own name.
    const QString sub = args.value(0);
    if (sub == QLatin1String("send"))
        return RunKeysSend(args.mid(1));
    if (sub == QLatin1String("new"))
        return RunKeysNew(args.mid(1));
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h") || sub == QLatin1String("help")) {
        Out() << KeysHelp();
        return ExitOk;
    }
    // This usage error has no parser, since no subcommand was chosen whose options could be shown.
    return UsageError(QStringLiteral("keys"), sub.isEmpty() ? QStringLiteral("name send or new")
                                                            : QStringLiteral("unknown keys command \"%1\"").arg(sub));
}

} // namespace

ZENTACTL_VERB(keys, "keys", "Make a key update file (.zkey) or send one to a reader.", RunKeys);
