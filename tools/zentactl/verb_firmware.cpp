// zentactl firmware: replace a reader's firmware with a .qfw image through its bootloader, as
// the configuration tool's FIRMWARE UPDATE page does with a file from disk.
#include "FlowSession.h"
#include "StopSignal.h"

#include "firmware/UDFU.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace zentactl;

namespace {

// Progress of the record loop: a bar redrawn in place on a terminal, otherwise a plain line at
// every tenth (a log or a pipe gets no carriage returns).
class TProgressPrinter {
public:
    // Whether stderr is a terminal is decided once, at construction. Bar and plain lines both go
    // through Note(), and this flag picks the form.
    TProgressPrinter() : FTerminal(::isatty(STDERR_FILENO) == 1) {}
    // On an early return, the destructor still ends an open bar with a newline, so the shell
    // prompt does not land on the bar's line.
    ~TProgressPrinter() { End(); }

    void Show(int position, int maximum)
    {
        // A zero or negative maximum prints nothing, which also keeps the divisions below from
        // dividing by zero.
        if (maximum <= 0)
            return;
        // Both products are taken in qint64 so that position times 100 cannot overflow. For 37 of
        // 120 records, percent is 3700/120 = 30 and filled is 1480/120 = 12, giving 12 '#' and 28
        // '.'.
        const int percent = int(qint64(position) * 100 / maximum);
        if (FTerminal) {
            constexpr int kWidth = 40;
            const int filled = int(qint64(position) * kWidth / maximum);
            Note() << "\r[" << QString(filled, QLatin1Char('#')) << QString(kWidth - filled, QLatin1Char('.')) << "] "
                  << QString::number(percent).rightJustified(3) << "% " << position << "/" << maximum << Qt::flush;
            FOpen = true;
            return;
        }
        // Without a terminal, a line is printed only when the tenth changes. FLastTenth starts at
        // -1, so the first call always prints, even at 0%. With 37 of 120 records (30%) the next
        // line waits for 48 records (40%).
        const int tenth = percent / 10;
        if (tenth == FLastTenth)
            return;
        FLastTenth = tenth;
        Note() << "Progress: " << percent << "% (" << position << " of " << maximum << " records)" << Qt::endl;
    }

    // Ends the bar's line before anything else is printed.
    void End()
    {
        // Only the terminal branch sets FOpen. So for plain-line output End prints nothing, and a
        // second End in a row prints no second newline.
        if (FOpen)
            Note() << Qt::endl;
        FOpen = false;
    }

private:
    bool FTerminal;
    bool FOpen = false;
    int FLastTenth = -1;
};

// The tool's prompts without a person, with the bar's line ended before every message.
class TFirmwarePrompts : public TPasswordPrompts {
public:
    TFirmwarePrompts(const QString &password, bool given, TProgressPrinter &progress)
        : TPasswordPrompts(password, given), FProgress(progress) {}
    // Every tool message first ends the bar's line, so the text starts at the left margin rather
    // than after the bar. It is then handled as the password prompts handle it.
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override
    {
        FProgress.End();
        return TPasswordPrompts::MessageDlg(text, type, buttons, caption);
    }

private:
    TProgressPrinter &FProgress;
};

// The version a firmware file's name carries ("ZENTA_v175.qfw" is v1.75), as the page's
// file name patterns have it; empty when the name carries none.
QString FileVersionText(const QString &path)
{
    // An underscore, "v", one hex digit and two hex digits must appear in the last path component,
    // because nothing after them may be a slash or backslash. "fw_v2A0.qfw" gives "v2.A0", while
    // "dir_v200/fw.qfw" gives no version.
    static const QRegularExpression re(QStringLiteral("_v([0-9A-Fa-f])([0-9A-Fa-f]{2})[^/\\\\]*$"));
    const QRegularExpressionMatch m = re.match(path);
    return m.hasMatch() ? QStringLiteral("v%1.%2").arg(m.captured(1).toUpper(), m.captured(2).toUpper()) : QString();
}

// What an update with `image` would write, on stdout: the image's version and its records.
void PrintPlan(const TFirmwareImage &image, const QString &file)
{
    const QString version = FileVersionText(file);
    // The total is the sum of the record sizes as stored in the image, printed next to the record
    // count.
    qint64 bytes = 0;
    for (const QByteArray &r : image.Records)
        bytes += r.size();
    Out() << "Image: " << QDir::toNativeSeparators(file) << Qt::endl;
    Out() << "Version: " << (version.isEmpty() ? QStringLiteral("not named in the file name") : version) << Qt::endl;
    // The first four unlock bytes are shown in hex. The mode byte is shown as two upper-case hex
    // digits, so a mode of 5 prints as "05".
    Out() << "Unlock: " << BytesToHex(QByteArray(reinterpret_cast<const char *>(image.UnlockBytes.data()), 4))
          << (image.HasHeader ? QString() : QStringLiteral(" (no header record)")) << ", mode "
          << QString::number(image.ModeByte, 16).rightJustified(2, QLatin1Char('0')).toUpper() << Qt::endl;
    Out() << "Records: " << image.Records.size() << " (" << bytes << " bytes)" << Qt::endl;
    for (int i = 0; i < image.Records.size(); ++i)
        Out() << "record " << i << ": " << image.Records.at(i).size() << " bytes " << BytesToHex(image.Records.at(i)) << Qt::endl;
    Out() << "Dry run: nothing was written to the reader" << Qt::endl;
}

// Says why the file is refused for `readerType`.
int RefuseImage(const TFirmwareImage &image, const QString &file, uint8_t readerType)
{
    // When ModelName knows no name for the type, the message says "usable" instead of naming a
    // model.
    QString text = QStringLiteral("Error: %1 is no %2 firmware file")
                       .arg(QDir::toNativeSeparators(file), ModelName(readerType).isEmpty() ? QStringLiteral("usable")
                                                                                            : ModelName(readerType));
    // A parse fault is appended with its line number when InvalidLine is positive, otherwise on
    // its own.
    if (!image.Fault.isEmpty())
        text += image.InvalidLine > 0 ? QStringLiteral(" (line %1: %2)").arg(image.InvalidLine).arg(image.Fault)
                                      : QStringLiteral(" (%1)").arg(image.Fault);
    Err() << text << Qt::endl;
    return ExitFailed;
}

// A nested event loop is run rather than a sleep, so queued signals and timers keep being
// processed during the pause.
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// After an interrupted update: where the reader stands, on stderr.
void SayInterrupted(TDfuEngine &engine, TCommLink &link, uint8_t readerType)
{
    // The type is printed as the number that --model takes, so the suggested command can be typed
    // as shown.
    const QString recover = QStringLiteral("recover it with --recover --model %1").arg(readerType);
    QString state;
    // Flash touched means the old firmware may be gone, so only recovery helps. Outside the
    // bootloader nothing was sent that changes the reader. The remaining case, in the bootloader
    // with nothing erased, is decided by asking the reader.
    if (engine.FlashTouched()) {
        state = QStringLiteral("the reader waits in its bootloader: ") + recover;
    } else if (!engine.InBootloader()) {
        state = QStringLiteral("nothing was written; the reader runs its firmware as before");
    } else {
        // Nothing erased: the bootloader starts the old firmware again once the line is quiet.
        bool answers = false;
        // There are up to six tries 500 ms apart, about three seconds in all. The loop stops early
        // once the reader identifies itself or the link is closed.
        for (int attempt = 0; attempt < 6 && !answers && link.IsOpen(); ++attempt) {
            Wait(500);
            answers = link.Identify(false);
        }
        state = answers ? QStringLiteral("nothing was erased; the reader runs its firmware as before")
                        : QStringLiteral("the reader does not answer: it may wait in its bootloader: ") + recover;
    }
    Err() << "Error: firmware update interrupted: " << state << Qt::endl;
}

int RunFirmware(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader, unlocks its configuration and replaces its firmware with the image "
        "FILE.qfw through the reader's bootloader, as the configuration tool's FIRMWARE UPDATE page does "
        "with a firmware file: the file must carry the family bytes of the connected reader. A record "
        "the bootloader refuses is sent again twice; a third failure aborts the update. A request that "
        "goes unanswered, or whose answer is garbled, may or may not have been carried out: the image is "
        "then written again from the erase, three times at most. Afterwards the connection is opened "
        "again (the new firmware is given a few seconds to start) and the reader's new identity "
        "printed. Exit code 0 only after a complete update. "
        "With --recover the reader is not identified: a reader left in its bootloader (power lost, or "
        "an update interrupted) is spoken to directly, at 115200 baud and then at 9600 baud, and the "
        "image, checked against the model named with --model, is written. "
        "Ctrl-C (or SIGTERM) stops the update between two bootloader requests, puts the port's rate "
        "back, says in which state the reader is and ends with exit code 130; a second Ctrl-C ends at "
        "once."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    parser.addOption({QStringLiteral("recover"),
                      QStringLiteral("Recover a reader that waits in its bootloader: talk to the bootloader without "
                                     "identifying the reader (needs --model).")});
    parser.addOption({QStringLiteral("model"),
                      QStringLiteral("With --recover: the reader's type (1 VOSK DX, 2 VOSK DX OSDP, 3 VOSK Smart, "
                                     "4 VOSK Smart OSDP, 9 ZENTA, 10 ZENTA OSDP)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("dry-run"),
                      QStringLiteral("Connect, identify and check the file against this reader; print the image's "
                                     "version and records; write nothing.")});
    parser.addPositionalArgument(QStringLiteral("FILE.qfw"), QStringLiteral("The firmware image."));
    SetInterruptibleExitCodes(parser);
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("firmware"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    // When the size is not 1 and the list is not empty, there are at least two entries, so at(1)
    // exists and names the first extra one.
    if (files.size() != 1)
        return UsageError(parser, QStringLiteral("firmware"),
                          files.isEmpty() ? QStringLiteral("FILE.qfw is required")
                                          : QStringLiteral("unexpected argument %1").arg(files.at(1)));
    const bool recover = parser.isSet(QStringLiteral("recover"));
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    uint8_t model = 0;
    if (recover) {
        bool ok = false;
        // The value is read as a decimal number. Only types 1-4, 9 and 10 are accepted, so
        // "--model 5" is refused, and so is "0x9", which fails base-10 parsing.
        const int n = parser.value(QStringLiteral("model")).toInt(&ok, 10);
        if (!parser.isSet(QStringLiteral("model")))
            return UsageError(parser, QStringLiteral("firmware"), QStringLiteral("--recover needs --model N"));
        if (!ok || ((n < 1 || n > 4) && n != 9 && n != 10))
            return UsageError(parser, QStringLiteral("firmware"),
                              QStringLiteral("--model %1 names no reader whose firmware can be recovered (1-4, 9, 10)")
                                  .arg(parser.value(QStringLiteral("model"))));
        model = uint8_t(n);
    } else if (parser.isSet(QStringLiteral("model"))) {
        return UsageError(parser, QStringLiteral("firmware"), QStringLiteral("--model belongs to --recover"));
    }
    const QString file = files.first();
    // Before the reader is touched: a file that cannot be read is not worth a bootloader.
    QString text;
    // isFile rejects directories and missing paths. The text is read once here and parsed later by
    // each path that needs it.
    if (!QFileInfo(file).isFile() || !ReadFirmwareText(file, text)) {
        PrintError(QStringLiteral("Error: cannot read %1").arg(QDir::toNativeSeparators(file)));
        return ExitFailed;
    }
    // A recovery dry run judges the file against the named model and returns before any port is
    // opened.
    if (recover) {
        // The model is named, so the file can be judged before the port opens.
        TFirmwareImage image;
        if (!image.Parse(text, model))
            return RefuseImage(image, file, model);
        if (dryRun) {
            Out() << "Would recover a " << ModelName(model) << " in its bootloader" << Qt::endl;
            PrintPlan(image, file);
            return ExitOk;
        }
    }

    TProgressPrinter progress;
    TFirmwarePrompts prompts(GivenPassword(parser), PasswordGiven(parser), progress);
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    if (recover) {
        // For recovery the identity globals are cleared and only the port is opened. A reader
        // waiting in its bootloader is never identified, and the engine's Recover speaks to the
        // bootloader directly.
        ResetReaderIdentity();
        Connected = false;
        code = OpenLink(parser, reader.Link);
    } else {
        code = reader.Connect(parser);
    }
    if (code != ExitOk)
        return code;
    // A normal dry run parses against the ReaderType that Connect has just learned, and it returns
    // before the engine is created.
    if (dryRun) {
        TFirmwareImage image;
        if (!image.Parse(text, ReaderType))
            return RefuseImage(image, file, ReaderType);
        Out() << "Would update " << FirmwareInfoText(0) << Qt::endl;
        PrintPlan(image, file);
        return ExitOk;
    }
    // The type chosen here is used only for the interrupted-update message: the named model when
    // recovering, otherwise the identified one.
    const uint8_t type = recover ? model : ReaderType;
    if (recover)
        Note() << "Recovering a " << ModelName(model) << " in its bootloader with " << QDir::toNativeSeparators(file) << Qt::endl;
    else
        Note() << "Updating " << FirmwareInfoText(0) << " with " << QDir::toNativeSeparators(file) << Qt::endl;

    // The engine is declared after the reader, so it is destroyed first and never outlives the
    // link it points to. The lambdas below capture locals by reference on the same basis.
    TDfuEngine engine(&reader.Link);
    engine.UnlockConfig = [&reader](bool update, bool accept_noreply) { return reader.Session.UnlockConfig(update, accept_noreply); };
    engine.Progress = [&progress](int position, int maximum) { progress.Show(position, maximum); };
    // The loader reads the global ReaderType when the engine calls it, not at this line. Each
    // write from the erase parses the image again from the same text.
    const auto load = [&text](TFirmwareImage &image) { return image.Parse(text, ReaderType); };
    TDfuEngine::TOutcome outcome;
    {
        // The signal handler lives only inside this block, so Ctrl-C cancels the engine only while
        // Download or Recover runs.
        TStopOnSignal stop([&engine] { engine.Cancel(); });
        outcome = recover ? engine.Recover(model, load) : engine.Download(load);
    }
    // The bar is ended before any result or error line, so those start on a line of their own.
    progress.End();
    if (outcome == TDfuEngine::dfuInterrupted) {
        SayInterrupted(engine, reader.Link, type);
        return ExitInterrupted;
    }
    if (outcome != TDfuEngine::dfuSuccess) {
        // dfuCancelled is reported as a failed unlock. A communication failure during recovery
        // gets a hint about power and port. Other outcomes only set the failing exit code here.
        if (outcome == TDfuEngine::dfuCancelled)
            PrintError(QStringLiteral("Error: the reader's configuration could not be unlocked"));
        else if (recover && engine.LastError() == QLatin1String(TDfuEngine::kCommFailed))
            Err() << "Error: no bootloader answers on " << reader.Link.GetComPort()
                  << " at 115200 or 9600 baud (is the reader powered and on this port?)" << Qt::endl;
        return ExitFailed;
    }
    // The engine has reopened the connection; a reader that does not identify itself now did
    // not start its new firmware.
    if (!Connected || FirmwareVersion <= 0) {
        PrintError(QStringLiteral("Error: the reader did not identify itself after the update"));
        return ExitFailed;
    }
    Out() << "Connected to " << reader.Link.GetComPort() << Qt::endl;
    Out() << FirmwareInfoText(0) << Qt::endl;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(firmware, "firmware", "Update a reader's firmware from a firmware file (.qfw).", RunFirmware);
