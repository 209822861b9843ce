// zentactl module: replace the firmware of a reader's Bluetooth module (RN4020) or LEGIC module
// (SM6300) with an image file, as the configuration tool's module update windows do.
#include "FlowSession.h"
#include "StopSignal.h"

#include "firmware/URN4020.h"
#include "firmware/USM6300.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"

#include <QDir>
#include <QFileInfo>

using namespace zentactl;

namespace {

// Arguments are checked and the image file is loaded before any connection. The reader is then
// connected and checked for whether this module can be updated. After that the verb either prints
// a dry-run report or runs the module's engine and turns its result into an exit code and a
// message.
int RunModule(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader, unlocks its configuration and replaces the firmware of its Bluetooth "
        "module (ble, an RN4020 image; the version is read from the file name, e.g. RN4020_133.bin) or "
        "of its LEGIC module (legic, an SM6300 image) with FILE, as the configuration tool's module "
        "update does. A module that already runs the image's version is left alone (exit code 0); an "
        "older image is not loaded. Module updates need the standard protocol, and the LEGIC module "
        "is updated on ZENTA readers only. After a failed update the reader is put back as it was "
        "(13.56 MHz technologies, the Bluetooth module's operating mode) where it still answers. "
        "Exit code 0 after a complete update or when the module is up to date. Ctrl-C (or SIGTERM) "
        "ends the update the same way and exits with code 130; a second Ctrl-C ends at once."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    parser.addOption({QStringLiteral("dry-run"),
                      QStringLiteral("Connect, identify and check that the module can be updated on this reader; print "
                                     "the image's size and version and the module's; write nothing.")});
    // Positional arguments in order: the module word, then the image file.
    parser.addPositionalArgument(QStringLiteral("ble|legic"), QStringLiteral("The module."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The module's firmware image (.bin)."));
    // Adds the interrupt exit codes to the help text, since this verb reacts to Ctrl-C and
    // SIGTERM.
    SetInterruptibleExitCodes(parser);
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("module"), args, code))
        return code;
    const QStringList pos = parser.positionalArguments();
    // pos.at(2) is reached only when there are more than two arguments, so it always exists.
    if (pos.size() != 2)
        return UsageError(parser, QStringLiteral("module"),
                          pos.size() < 2 ? QStringLiteral("the module and FILE are required")
                                         : QStringLiteral("unexpected argument %1").arg(pos.at(2)));
    // The module word is compared in lower case, so "BLE" is accepted, while the error message
    // quotes the word as typed.
    const QString kind = pos.at(0).toLower();
    if (kind != QLatin1String("ble") && kind != QLatin1String("legic"))
        return UsageError(parser, QStringLiteral("module"), QStringLiteral("unknown module %1 (ble or legic)").arg(pos.at(0)));
    const bool ble = kind == QLatin1String("ble");
    const QString file = pos.at(1);
    // The image is loaded with a size limit that depends on the module, and this happens before
    // the reader is touched.
    const TModuleImage image = LoadModuleImageFile(file, ble ? RN4020_MAX_SIZE : SM6300_MAX_SIZE);
    // The path must name a regular file and the load must succeed; otherwise the verb exits with
    // ExitFailed.
    if (!QFileInfo(file).isFile() || !image.Loaded) {
        PrintError(QStringLiteral("Error: cannot read %1").arg(QDir::toNativeSeparators(file)));
        return ExitFailed;
    }

    TPasswordPrompts prompts(GivenPassword(parser), PasswordGiven(parser));
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    // The check the update makes itself, before anything is written to the reader: said here
    // before the update is announced.
    if (const QString refusal = ModuleUpdateRefusal(ble ? 1 : 2, &reader.Link); !refusal.isEmpty()) {
        PrintError(refusal);
        return ExitFailed;
    }
    // The dry run ends here, after the refusal check and before any unlock, so nothing is written.
    if (parser.isSet(QStringLiteral("dry-run"))) {
        QString imageVersion;
        if (ble) {
            // A version of 0 means the file name gave none, which leaves imageVersion empty and
            // prints "not known".
            if (const int version = RN4020FileVersion(file))
                imageVersion = RN4020VersionText(version);
        } else if (const TSM6300ImageInfo info = SM6300Inspect(image.Data); info.Valid && info.Version) {
            imageVersion = SM6300VersionText(info.Version);
        } else if (!info.Valid) {
            PrintError(QStringLiteral("Error: %1 is no LEGIC module image").arg(QDir::toNativeSeparators(file)));
            return ExitFailed;
        }
        // The module's version globals are shown only when the matching Ok flag says the version
        // is known.
        const bool known = ble ? BleModuleOk : LegicModuleOk;
        const QString moduleVersion = !known ? QStringLiteral("version unknown")
                                      : ble   ? RN4020VersionText(BleVersion)
                                              : SM6300VersionText(LegicVersion);
        Out() << "Would update the " << (ble ? "Bluetooth" : "LEGIC") << " module (" << moduleVersion << ")" << Qt::endl;
        Out() << "Image: " << QDir::toNativeSeparators(file) << Qt::endl;
        Out() << "Version: " << (imageVersion.isEmpty() ? QStringLiteral("not known") : imageVersion) << Qt::endl;
        Out() << "Size: " << image.Data.size() << " bytes" << Qt::endl;
        Out() << "Dry run: nothing was written to the reader" << Qt::endl;
        return ExitOk;
    }

    // Progress is printed once per tenth. For example, 2300 of 10000 gives 23% and tenth 2, which
    // prints; 24% to 29% stay silent, and the next line comes at 30%. Starting at -1 lets the
    // first call, even at 0%, print.
    int lastTenth = -1;
    auto progress = [&lastTenth](qint64 position, qint64 maximum) {
        // Guards the division below against a zero or negative maximum.
        if (maximum <= 0)
            return;
        // Clamped so that a position past the maximum cannot print more than 100%.
        const int percent = int(qBound<qint64>(0, position * 100 / maximum, qint64(100)));
        if (percent / 10 == lastTenth)
            return;
        lastTenth = percent / 10;
        Note() << "Progress: " << percent << "%" << Qt::endl;
    };
    // The engines unlock through the reader's session, with both flags passed through unchanged.
    auto unlock = [&reader](bool update, bool accept_noreply) { return reader.Session.UnlockConfig(update, accept_noreply); };

    int result;
    bool interrupted = false;
    QString said;  // the engine's own message, already printed
    if (ble) {
        // The version taken from the file name goes to Download along with the image.
        const int version = RN4020FileVersion(file);
        Note() << "Updating the Bluetooth module ("
              << (BleModuleOk ? RN4020VersionText(BleVersion) : QStringLiteral("version unknown")) << ") with "
              << QDir::toNativeSeparators(file) << (version ? QStringLiteral(" (%1)").arg(RN4020VersionText(version)) : QString())
              << Qt::endl;
        TRN4020Engine engine(&reader.Link);
        engine.UnlockConfig = unlock;
        engine.Progress = progress;
        // Ctrl-C ends the update the way a failure does, so that the reader is put back.
        TStopOnSignal stop([&engine] { engine.Cancel(); });
        result = engine.Download(image, version);
        // Read right after Download, while the stop object still exists.
        interrupted = stop.Stopped();
        said = engine.LastMessage();
    } else {
        // Inspected again here because the dry-run inspection stays inside its own branch.
        const TSM6300ImageInfo info = SM6300Inspect(image.Data);
        Note() << "Updating the LEGIC module ("
              << (LegicModuleOk ? SM6300VersionText(LegicVersion) : QStringLiteral("version unknown")) << ") with "
              << QDir::toNativeSeparators(file)
              << (info.Valid && info.Version ? QStringLiteral(" (%1)").arg(SM6300VersionText(info.Version)) : QString())
              << Qt::endl;
        TSM6300Engine engine(&reader.Link);
        engine.UnlockConfig = unlock;
        engine.Progress = progress;
        // Declared after the engine, so it is destroyed first, and its Cancel callback never
        // refers to an engine that is gone.
        TStopOnSignal stop([&engine] { engine.Cancel(); });
        result = engine.Download(image);
        interrupted = stop.Stopped();
        said = engine.LastMessage();
    }
    // An up-to-date module counts as success, as the help text promises.
    if (result == mcSuccess || result == mcUpToDate)
        return ExitOk;
    // Checked before the result codes, so an interrupted run always exits with ExitInterrupted,
    // whatever the engine returned.
    if (interrupted) {
        PrintError(QStringLiteral("Error: the module update was interrupted"));
        return ExitInterrupted;
    }
    // Each failure gets at most one message. A failure whose engine message is not a warning has
    // already been reported by the engine. A lost link is named as such. Other result values print
    // nothing here but still exit with ExitFailed.
    if (result == -1)
        PrintError(QStringLiteral("Error: the module runs a newer version; the older image was not loaded"));
    else if (result == mcTimeout)
        PrintError(QStringLiteral("Error: the module update did not complete (no answer in time)"));
    else if (result == mcFailed && !said.isEmpty() && !said.startsWith(QLatin1String("Warning:")))
        ; // the start checks said why
    else if (result == mcFailed && !reader.Link.IsOpen())
        PrintError(QStringLiteral("Error: connection lost"));
    else if (result == mcFailed)
        PrintError(QStringLiteral("Error: the module update did not complete"));
    return ExitFailed;
}

} // namespace

ZENTACTL_VERB(module, "module", "Update the firmware of a reader's Bluetooth or LEGIC module.", RunModule);
