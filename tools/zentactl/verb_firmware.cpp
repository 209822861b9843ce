// zentactl firmware: replace a reader's firmware with a .qfw image through its bootloader, as
// the configuration tool's FIRMWARE UPDATE page does with a file from disk.
#include "FlowSession.h"

#include "firmware/UDFU.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace zentactl;

namespace {

// Progress of the record loop: a bar redrawn in place on a terminal, otherwise a plain line at
// every tenth (a log or a pipe gets no carriage returns).
class TProgressPrinter {
public:
    TProgressPrinter() : FTerminal(::isatty(STDOUT_FILENO) == 1) {}
    ~TProgressPrinter() { End(); }

    void Show(int position, int maximum)
    {
        if (maximum <= 0)
            return;
        const int percent = int(qint64(position) * 100 / maximum);
        if (FTerminal) {
            constexpr int kWidth = 40;
            const int filled = int(qint64(position) * kWidth / maximum);
            Out() << "\r[" << QString(filled, QLatin1Char('#')) << QString(kWidth - filled, QLatin1Char('.')) << "] "
                  << QString::number(percent).rightJustified(3) << "% " << position << "/" << maximum << Qt::flush;
            FOpen = true;
            return;
        }
        const int tenth = percent / 10;
        if (tenth == FLastTenth)
            return;
        FLastTenth = tenth;
        Out() << "Progress: " << percent << "% (" << position << " of " << maximum << " records)" << Qt::endl;
    }

    // Ends the bar's line before anything else is printed.
    void End()
    {
        if (FOpen)
            Out() << Qt::endl;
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
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override
    {
        FProgress.End();
        return TPasswordPrompts::MessageDlg(text, type, buttons, caption);
    }

private:
    TProgressPrinter &FProgress;
};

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
        "printed. Exit code 0 only after a complete update."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    parser.addPositionalArgument(QStringLiteral("FILE.qfw"), QStringLiteral("The firmware image."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("firmware"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return UsageError(parser, QStringLiteral("firmware"),
                          files.isEmpty() ? QStringLiteral("FILE.qfw is required")
                                          : QStringLiteral("unexpected argument %1").arg(files.at(1)));
    const QString file = files.first();
    // Before the reader is touched: a file that cannot be read is not worth a bootloader.
    QString text;
    if (!QFileInfo(file).isFile() || !ReadFirmwareText(file, text)) {
        PrintError(QStringLiteral("Error: cannot read %1").arg(QDir::toNativeSeparators(file)));
        return ExitFailed;
    }

    TProgressPrinter progress;
    TFirmwarePrompts prompts(GivenPassword(parser), PasswordGiven(parser), progress);
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    Out() << "Updating " << FirmwareInfoText(0) << " with " << QDir::toNativeSeparators(file) << Qt::endl;

    TDfuEngine engine(&reader.Link);
    engine.UnlockConfig = [&reader](bool update, bool accept_noreply) { return reader.Session.UnlockConfig(update, accept_noreply); };
    engine.Progress = [&progress](int position, int maximum) { progress.Show(position, maximum); };
    const TDfuEngine::TOutcome outcome = engine.Download([&text](TFirmwareImage &image) { return image.Parse(text, ReaderType); });
    progress.End();
    if (outcome != TDfuEngine::dfuSuccess) {
        if (outcome == TDfuEngine::dfuCancelled)
            PrintError(QStringLiteral("Error: the reader's configuration could not be unlocked"));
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
