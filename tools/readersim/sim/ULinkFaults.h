#pragma once
// Faults of the reader's answers that a hostile or broken line plays: half an OSDP NAK, a reply
// line cut in two, a reply nobody asked for, writes acknowledged by "DONE" alone, a reader that
// stops answering its polls for a while. Kept apart from the reader itself: each fault is one
// decision the simulator asks here.
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

struct TLinkFaultOptions {
    // Command numbers count like --drop (from 1, OSDP polls not counted).
    QSet<int> NakNoCode;             // OSDP: the reply is a NAK without its error code byte
    QMap<int, int> SplitReply;       // standard: a line feed after this many characters of the reply line
    QMap<int, QByteArray> ExtraReply; // after the answer, one more reply of the same code with these data
    bool DoneOnlyWrites = false;     // every write is answered by "DONE" alone (OSDP: a bare ACK)
    int PollSilenceFrom = 0;         // from this poll (counted from 1) on, polls go unanswered; 0 = never
    int PollSilenceCount = 30;       // how many polls in a row go unanswered
};

namespace readersim {

// Whether a command with `code` and `payload` writes (it carries data and is no query: the
// customer code query "010C", the unlock "01FF" and the indexed reads "0481"/"0482" are reads).
bool IsWriteCommand(uint16_t code, const QByteArray &payload);

// Whether poll number `poll` (from 1) goes unanswered.
bool PollSilenced(const TLinkFaultOptions &o, int poll);

QMap<QString, std::function<bool(const QString &)>> LinkFaultValueOptions(TLinkFaultOptions &o);
QMap<QString, bool *> LinkFaultSwitches(TLinkFaultOptions &o);
QString LinkFaultHelpText();

} // namespace readersim
