/*
 * Parses the sim's link-fault options and answers two questions the sim asks for each command:
 * whether it is a write and whether a poll goes unanswered. LinkFaultValueOptions and
 * LinkFaultSwitches return maps from an option name to a parser or to a flag pointer. These write
 * into the TLinkFaultOptions passed in by reference, so that object must outlive the maps. A
 * parser returns false on a bad value, and fields already set by it or by earlier options stay
 * set.
 */
#include "sim/ULinkFaults.h"

#include <QStringList>

namespace readersim {

namespace {

// Only decimal is accepted and surrounding blanks are ignored; `value` is left untouched on
// failure.
bool Number(const QString &text, int min, int max, int &value)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < min || n > max)
        return false;
    value = n;
    return true;
}

bool Numbers(const QString &v, QSet<int> &field)
{
    // Empty parts are skipped, so "3,,4" gives 3 and 4, while an empty or all-comma value fails.
    // Numbers before a bad one are already inserted.
    const QStringList parts = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &p : parts) {
        int n = 0;
        if (!Number(p, 1, 1000000000, n))
            return false;
        field.insert(n);
    }
    return true;
}

} // namespace

bool IsWriteCommand(uint16_t code, const QByteArray &payload)
{
    // A command without data counts as a query; with data, only the four query codes listed are
    // not writes. For example, 0x0440 with data is a write, and 0x01FF with data is not.
    if (payload.isEmpty())
        return false;
    switch (code) {
    case 0x10C:
    case 0x1FF:
    case 0x481:
    case 0x482:
        return false;
    default:
        return true;
    }
}

bool PollSilenced(const TLinkFaultOptions &o, int poll)
{
    // The silence covers polls PollSilenceFrom to PollSilenceFrom + PollSilenceCount - 1, and a
    // PollSilenceFrom of 0 turns it off. For example, 10 and 30 silence polls 10 to 39.
    return o.PollSilenceFrom > 0 && poll >= o.PollSilenceFrom && poll < o.PollSilenceFrom + o.PollSilenceCount;
}

QMap<QString, std::function<bool(const QString &)>> LinkFaultValueOptions(TLinkFaultOptions &o)
{
    return {
        {"nak-without-code", [&o](const QString &v) { return Numbers(v, o.NakNoCode); }},
        {"split-reply", [&o](const QString &v) {
             // N or N:POS
             const QStringList np = v.split(QLatin1Char(':'));
             // "7" splits the reply to command 7 after 5 characters and "7:12" after 12; naming
             // the same N again replaces its position.
             int n = 0, pos = 5;
             if (np.size() > 2 || !Number(np.at(0), 1, 1000000000, n) || (np.size() == 2 && !Number(np.at(1), 1, 4096, pos)))
                 return false;
             o.SplitReply.insert(n, pos);
             return true;
         }},
        {"extra-reply", [&o](const QString &v) {
             // N=HEX
             const int eq = v.indexOf(QLatin1Char('='));
             int n = 0;
             const QByteArray hex = v.mid(eq + 1).trimmed().toLatin1();
             // eq <= 0 rejects a value with no '=' or with nothing before it. An empty HEX after
             // '=' passes and stores empty data.
             if (eq <= 0 || !Number(v.left(eq), 1, 1000000000, n) || hex.size() % 2 != 0)
                 return false;
             // The digits are checked by hand because QByteArray::fromHex skips characters that
             // are not hex digits instead of failing.
             for (char c : hex)
                 if (!QByteArray("0123456789abcdefABCDEF").contains(c))
                     return false;
             o.ExtraReply.insert(n, QByteArray::fromHex(hex));
             return true;
         }},
        {"poll-silence", [&o](const QString &v) {
             // P or P:COUNT
             const QStringList pc = v.split(QLatin1Char(':'));
             // Without ":K", the count already in the options is kept, whatever an earlier option
             // set it to.
             int from = 0, count = o.PollSilenceCount;
             if (pc.size() > 2 || !Number(pc.at(0), 1, 1000000000, from) || (pc.size() == 2 && !Number(pc.at(1), 1, 1000000000, count)))
                 return false;
             o.PollSilenceFrom = from;
             o.PollSilenceCount = count;
             return true;
         }},
    };
}

// The pointer aims into `o`, so setting the switch writes the options directly.
QMap<QString, bool *> LinkFaultSwitches(TLinkFaultOptions &o) { return {{"done-only-writes", &o.DoneOnlyWrites}}; }

QString LinkFaultHelpText()
{
    return QStringLiteral(
R"(Faults of the answers (command numbers counted like --drop)
  --nak-without-code N[,N...]
                         OSDP: refuse command N (it is not carried out) with a NAK (41)
                         that lacks its error code
  --split-reply N[:POS]  standard protocol: a line feed inside the reply line of command N,
                         after POS characters (default 5: the code and one data digit)
  --extra-reply N=HEX    after the answer to command N, one more reply with the same code
                         and the data HEX (standard: the line and "DONE"; OSDP: one more
                         manufacturer reply), which no command asked for
  --done-only-writes     answer every write (a command with data, other than the queries
                         010C, 01FF, 0481 and 0482) with "DONE" alone (OSDP: a bare ACK)
  --poll-silence P[:K]   OSDP: leave polls P to P+K-1 (counted from 1) unanswered (default
                         K 30), as a reader that stops answering for a while; commands are
                         still answered

)");
}

} // namespace readersim
