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

// Whether the number of an identification line is whole bytes of hex digits (blanks and "0x"
// aside), as every identification but a text must be; `digits` gets the number as the line
// holds it. The list would read a lone or a non-hex digit as a zero byte, which is no card's
// number.
bool WholeHexNumber(const QString &line, const TSerialSettings &s, const TTagInfo &tag, bool osdpModel, QString &digits)
{
    QString rest = line;
    rest.remove(0, s.Prefix.size());
    rest.chop(s.Suffix.size());
    if (s.AddSource)
        rest.remove(0, 2);
    if (s.AddType)
        rest.remove(0, 2);
    digits = rest;
    if (tag.typ == ID_TAG_TYPE_TEXT && !osdpModel)
        return true;
    int count = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == QLatin1Char(' '))
            continue;
        if (rest[i] == QLatin1Char('0') && i + 1 < rest.size() && rest[i + 1] == QLatin1Char('x')) {
            ++i;
            continue;
        }
        if (HexDigit(rest[i]) < 0)
            return false;
        ++count;
    }
    return count > 0 && count % 2 == 0;
}

const QString kNotWholeBytes = QStringLiteral("not whole bytes of hex digits");

QString WatchLine(const QDateTime &when, const TTagInfo &tag, bool json, bool valid, const QString &digits)
{
    const QString time = when.toString(Qt::ISODateWithMs);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("time"), time);
        o.insert(QStringLiteral("source"), TagSourceName(tag.src));
        o.insert(QStringLiteral("sourceCode"), int(tag.src));
        o.insert(QStringLiteral("type"), TagTypeName(tag.typ));
        o.insert(QStringLiteral("typeCode"), int(tag.typ));
        o.insert(QStringLiteral("id"), valid ? TagIdText(tag) : digits);
        o.insert(QStringLiteral("description"), valid ? tag.description : kNotWholeBytes);
        o.insert(QStringLiteral("valid"), valid);
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // A text identification may hold tabs or line breaks: they are named, so that one
    // identification stays one line of five fields.
    return QStringList{time, NameOr(TagSourceName(tag.src), tag.src), NameOr(TagTypeName(tag.typ), tag.typ),
                       valid ? CtrlToNames(TagIdText(tag)) : QStringLiteral("invalid: ") + CtrlToNames(digits),
                       valid ? CtrlToNames(tag.description) : kNotWholeBytes}
        .join(QLatin1Char('\t'));
}

int RunWatch(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader and prints every identification it emits (cards, badges, phones, "
        "codes), one line each as it arrives: time, source, type, ID number and description, "
        "separated by tabs (a source or type without a name is given by its number; an ID number "
        "that is not whole bytes of hex digits shows as \"invalid: \" and the digits as they came). Messages are "
        "taken apart in the tool's default serial output format (prefix \"4005\", source and type). "
        "Runs until the given number of seconds has passed or Ctrl-C; exit code 0 then."));
    AddLinkOptions(parser);
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Stop after S seconds (default: run until Ctrl-C)."),
                      QStringLiteral("S")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("One JSON object a line instead (time, source, sourceCode, "
                                                             "type, typeCode, id, description, valid).")});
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
        if (msg.listed) {
            QString digits;
            const bool valid = WholeHexNumber(line, SerialSettings(), msg.tag, IsOsdpModel(ReaderType), digits);
            Out() << WatchLine(QDateTime::currentDateTime(), msg.tag, json, valid, digits) << Qt::endl;
        }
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
    Note() << "Watching " << link.GetComPort() << " (" << ProtocolName(link.Protocol()) << "); Ctrl-C ends." << Qt::endl;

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
