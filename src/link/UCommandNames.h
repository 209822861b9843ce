#pragma once
// Names of the reader's command codes, for people reading traffic: the Wireshark dissector of
// the tool's traces is generated from this table, and a test holds it against every command
// the pages, flows and updates send, so a new command cannot go unnamed.
#include <QList>
#include <QString>

struct TCommandName {
    int Code;         // 12-bit command code
    const char *Name; // short English name, as a technician would say it
};

// Every named command, in code order.
const QList<TCommandName> &CommandNames();
// The name of a 12-bit command code (the top four status bits of a reply code are ignored);
// empty when the code is not one the tool knows.
QString CommandName(int code);
