/*
 * Turns the program's parameters into a TCommandLine: each parameter is a switch, the document or
 * ignored. All three switches go through one shared applier. Parameters are read in order, so a
 * later switch of the same name overwrites an earlier one. The first existing file ends the
 * reading. The existence test can be handed in by the caller, so tests decide what exists without
 * touching the disk.
 */
#include "app/ui/UCommandLine.h"

#include <QFileInfo>

namespace {

// Applies one switch (without its "-" or "/"); false when it is not one of ours.
bool applySwitch(const QString &sw, TCommandLine &cl)
{
    // Only name=value switches are read here, so "--connect" (arriving as "-connect") is not ours.
    // Example: "-port=COM3" arrives as "port=COM3", eq is 4, the name is "port" and the value is
    // "COM3".
    const int eq = sw.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    // Names are trimmed and lowered, so " Port =x" sets the port, with the value "x" kept
    // untrimmed.
    const QString name = sw.left(eq).trimmed().toLower();
    // Values keep their letter case: device paths and file names on Linux depend on it.
    const QString value = sw.mid(eq + 1);
    if (name == QLatin1String("port")) {
        cl.port = value;
        return true;
    }
    if (name == QLatin1String("mode")) {
        const QString mode = value.trimmed().toLower();
        // An unknown mode value still counts as our switch and leaves moduleUpdateMode as it was:
        // 0, unless an earlier mode= set it.
        if (mode == QLatin1String("rn4020dfu"))
            cl.moduleUpdateMode = 1;
        else if (mode == QLatin1String("sm6300dfu"))
            cl.moduleUpdateMode = 2;
        return true;
    }
    if (name == QLatin1String("file")) {
        cl.moduleUpdateFile = value;
        return true;
    }
    return false;
}

bool isOurSwitch(const QString &param)
{
    const QString lower = param.toLower();
    return lower.startsWith(QLatin1String("port=")) || lower.startsWith(QLatin1String("mode="))
        || lower.startsWith(QLatin1String("file="));
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &params, const std::function<bool(const QString &)> &fileExists)
{
    // A caller's fileExists takes precedence. Without one, only an existing regular file counts,
    // so a folder is never taken as the document.
    const auto exists = [&](const QString &path) {
        if (fileExists)
            return fileExists(path);
        const QFileInfo fi(path);
        return fi.exists() && fi.isFile();
    };

    TCommandLine cl;
    for (const QString &param : params) {
        if (param.isEmpty())
            continue;
        const QChar first = param.front();
        // A "/" parameter that names an existing file is a path, not a switch. "/home/u/a.rcf"
        // becomes the document, while "/port=COM3" (no such file) is applied as "port=COM3". The
        // existence test runs only for "/" parameters, because the "-" test is checked first.
        if (first == QLatin1Char('-') || (first == QLatin1Char('/') && !exists(param))) {
            applySwitch(param.mid(1), cl);
            continue;
        }
        // Parameters after the document are never looked at, not even switches.
        if (exists(param)) {
            cl.documentPath = param;
            break;
        }
        // Checked after the file test, so a file literally named "port=x" is taken as the
        // document. A bare switch that names no file is applied, and any other parameter is
        // dropped.
        if (isOurSwitch(param))
            applySwitch(param, cl);
    }
    return cl;
}

bool WantsHelp(const QStringList &params)
{
    for (const QString &p : params) {
        // Matched in lower case, so "--HELP" and "-H" count too.
        const QString lower = p.toLower();
        if (lower == QLatin1String("--help") || lower == QLatin1String("-h") || lower == QLatin1String("-?")
            || lower == QLatin1String("/?"))
            return true;
    }
    return false;
}

bool WantsVersion(const QStringList &params)
{
    for (const QString &p : params)
        if (p.toLower() == QLatin1String("--version"))
            return true;
    return false;
}

QString CommandLineHelp(const QString &dataFolder)
{
    // Kept within 80 columns by hand: a terminal shows it as written.
    return QStringLiteral(
               "Usage: zenta-config [port=PORT] [DOCUMENT] [--connect]\n"
               "       zenta-config port=PORT mode=rn4020dfu|sm6300dfu file=FILE\n"
               "\n"
               "The ZENTA configuration tool: connects to an ORVAN card reader over a serial\n"
               "port, reads its configuration, lets you change it and sends it back.\n"
               "\n"
               "  port=PORT           the serial port: a device path such as /dev/ttyUSB0 (a\n"
               "                      pseudo-terminal of readersim works too), COM3 on Windows\n"
               "  DOCUMENT            a configuration document (.rcf) to open at start\n"
               "  --connect           connect at start with the saved link settings and PORT,\n"
               "                      without the port dialog\n"
               "  mode=rn4020dfu      update the reader's Bluetooth module with FILE, or\n"
               "  mode=sm6300dfu      its LEGIC module, without questions; the program then\n"
               "                      ends with exit code 1 on success, 0 otherwise\n"
               "  file=FILE           the module firmware file for mode=\n"
               "  --update-firmware=QFW   with --connect: update the reader's firmware with\n"
               "                      the file QFW once connected (demonstrations)\n"
               "  --screenshot=PNG    save a picture of the window, then exit (questions are\n"
               "                      answered Yes/OK and printed)\n"
               "  --screenshot-delay=MS   wait this long first (default 1500)\n"
               "  --screenshot-page=N     show category N (0 ID LIST ... 15 CONSOLE) first\n"
               "  --screenshot-mode=M     in user mode M (0 Simple, 1 Advanced, 2 Orvan)\n"
               "  -h, --help          print this help and exit\n"
               "  --version           print the version and exit\n"
               "\n"
               "Switches may also begin with \"-\" or \"/\" and are read in any letter case.\n"
               "Ctrl+C or a stop signal closes the window the normal way: the working\n"
               "document and the settings are saved.\n"
               "\n"
               "Working document and settings:\n  ")
        + dataFolder + QLatin1Char('\n');
}
