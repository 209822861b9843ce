// zentactl watch: the technician's card test from a terminal. Connects to the reader and prints
// every identification it emits as it arrives, taken apart as the ID list of the configuration
// tool takes it apart, until the given time has passed or Ctrl-C.
#include "ZentaCtl.h"

#include "ident/UTagList.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "link/USerialSettings.h"
#include "util/UAscii.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <atomic>
#include <csignal>

using namespace zentactl;

namespace {

std::atomic<int> gStopSignal{0};

void WatchStopHandler(int sig) { gStopSignal = sig; }

// A name, or the number where the tool has no name for it, so that no field of a line is empty.
QString NameOr(const QString &name, int value) { return name.isEmpty() ? QString::number(value) : name; }

QString WatchLine(const QDateTime &when, const TTagInfo &tag, bool json)
{
    const QString time = when.toString(Qt::ISODateWithMs);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("time"), time);
        o.insert(QStringLiteral("source"), TagSourceName(tag.src));
        o.insert(QStringLiteral("sourceCode"), int(tag.src));
        o.insert(QStringLiteral("type"), TagTypeName(tag.typ));
        o.insert(QStringLiteral("typeCode"), int(tag.typ));
        o.insert(QStringLiteral("id"), TagIdText(tag));
        o.insert(QStringLiteral("description"), tag.description);
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // A text identification may hold tabs or line breaks: they are named, so that one
    // identification stays one line of five fields.
    return QStringList{time, NameOr(TagSourceName(tag.src), tag.src), NameOr(TagTypeName(tag.typ), tag.typ),
                       CtrlToNames(TagIdText(tag)), CtrlToNames(tag.description)}
        .join(QLatin1Char('\t'));
}

int RunWatch(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader and prints every identification it emits (cards, badges, phones, "
        "codes), one line each as it arrives: time, source, type, ID number and description, "
        "separated by tabs (a source or type without a name is given by its number). Messages are "
        "taken apart in the tool's default serial output format (prefix \"4005\", source and type). "
        "Runs until the given number of seconds has passed or Ctrl-C; exit code 0 then."));
    AddLinkOptions(parser);
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Stop after S seconds (default: run until Ctrl-C)."),
                      QStringLiteral("S")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("One JSON object a line instead (time, source, sourceCode, "
                                                             "type, typeCode, id, description).")});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("watch"), args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, QStringLiteral("watch"),
                          QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    int seconds = 0;
    if (parser.isSet(QStringLiteral("seconds"))) {
        bool ok = false;
        seconds = parser.value(QStringLiteral("seconds")).toInt(&ok);
        if (!ok || seconds < 1 || seconds > 7 * 24 * 3600)
            return UsageError(parser, QStringLiteral("watch"),
                              QStringLiteral("invalid number of seconds %1 (1 to 604800)").arg(parser.value(QStringLiteral("seconds"))));
    }
    const bool json = parser.isSet(QStringLiteral("json"));

    gStopSignal = 0;
    struct sigaction sa = {};
    sa.sa_handler = WatchStopHandler;
    sigemptyset(&sa.sa_mask);
    struct sigaction oldInt = {}, oldTerm = {};
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
    auto restoreSignals = [&] {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    };

    ResetReaderIdentity();
    Connected = false;
    TCommLink link;
    SetCommLink(&link);
    link.Hooks.OnReceive = [](int cmd, const QString &a, const uint8_t *buf, int buflen) {
        DecodeIdentityReply(cmd, a, buf, buflen);
    };
    // Every line is offered here first, as to the tool's ID list; identifications are printed.
    link.Hooks.OnReceiveID = [json](const QString &line) {
        const TIdentMessage msg = ParseIdentLine(line, SerialSettings(), IsOsdpModel(ReaderType));
        if (msg.listed)
            Out() << WatchLine(QDateTime::currentDateTime(), msg.tag, json) << Qt::endl;
        return msg.matched;
    };
    auto finish = [&](int exitCode) {
        if (link.IsOpen())
            link.CloseComm();
        link.Hooks = TLinkHooks();
        SetCommLink(nullptr);
        restoreSignals();
        return exitCode;
    };

    code = OpenLink(parser, link);
    if (code != ExitOk)
        return finish(code);
    if (!link.Identify(true))
        return finish(ExitFailed);
    if (!Connected)
        return finish(ExitFailed);
    Err() << "Watching " << link.GetComPort() << " (" << ProtocolName(link.Protocol()) << "); Ctrl-C ends." << Qt::endl;

    QEventLoop loop;
    bool lost = false;
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (gStopSignal)
            loop.quit();
    });
    stopCheck.start(50);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (seconds > 0)
        deadline.start(seconds * 1000);
    QObject::connect(&link, &TCommLink::openChanged, &loop, [&](bool open) {
        if (!open) {
            lost = true;
            loop.quit();
        }
    });
    if (!gStopSignal && link.IsOpen())
        loop.exec();
    if (lost && !gStopSignal) {
        PrintError(QStringLiteral("Error: connection lost"));
        return finish(ExitFailed);
    }
    return finish(ExitOk);
}

} // namespace

ZENTACTL_VERB(watch, "watch", "Print each identification the reader emits (the card test).", RunWatch);
