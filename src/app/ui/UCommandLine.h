#pragma once
// The program's command line: a port to use, a module update to run without a person, or a
// configuration document to open.
#include <QString>
#include <QStringList>
#include <functional>

struct TCommandLine {
    QString port;              // "port=": the port to use (empty: none given)
    int moduleUpdateMode = 0;  // "mode=": 1 rn4020dfu (Bluetooth module), 2 sm6300dfu (LEGIC module)
    QString moduleUpdateFile;  // "file=": the module firmware file
    QString documentPath;      // the first parameter that names an existing file
};

// `params` are the parameters after the program name. A parameter that begins with "-" (or
// "/", unless it names an existing file, as absolute paths do on Linux) is a switch; its name
// is taken in any letter case, its value as typed. The first other parameter that names an
// existing file is the document and ends the reading. The bare forms "port=...", "mode=..." and
// "file=..." are switches too when no such file exists. Unknown switches are ignored.
TCommandLine ParseCommandLine(const QStringList &params,
                              const std::function<bool(const QString &)> &fileExists = {});

// "--help", "-h", "-?" or "/?" anywhere on the command line.
bool WantsHelp(const QStringList &params);
// "--version" anywhere on the command line.
bool WantsVersion(const QStringList &params);
// What "--help" prints: every switch of the program, wrapped at 80 columns. `dataFolder` is
// where the working document and the settings live.
QString CommandLineHelp(const QString &dataFolder);
