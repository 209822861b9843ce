#pragma once
// Module images made up by the tests and a rig with the simulated reader and its modules on
// the in-memory cable. The images only have to look like module images; they are never stored
// in the source tree.
#include "LinkTestKit.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "sim/UReaderSim.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QByteArray>
#include <QRandomGenerator>

inline QByteArray RandomBytes(qint64 size, quint32 seed = 7)
{
    QRandomGenerator rng(seed);
    QByteArray b(size, '\0');
    for (char &c : b)
        c = char(rng.bounded(256));
    return b;
}

// A LEGIC image: a version record (tag 12h), a record the program skips, then the firmware
// data record (tag 15h) of `blocks` blocks of 128 bytes.
inline QByteArray LegicImage(int blocks, const QByteArray &version = QByteArray::fromHex("02040000"), quint32 seed = 9)
{
    auto record = [](uint8_t tag, const QByteArray &data) {
        QByteArray r;
        r.append(char(tag));
        r.append(char((data.size() >> 16) & 0xFF));
        r.append(char((data.size() >> 8) & 0xFF));
        r.append(char(data.size() & 0xFF));
        return r + data;
    };
    return record(0x12, version) + record(0x33, QByteArray::fromHex("AABBCC")) + record(0x15, RandomBytes(blocks * 128, seed));
}

struct TModuleRig {
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TMemoryPortPair pair;
    TReaderSim sim;
    TCommLink link{pair.a()};

    explicit TModuleRig(const TReaderSimOptions &o = {}) : sim(o)
    {
        ResetGlobals();
        pair.b()->open();
        QObject::connect(pair.b(), &ILinkPort::readyRead, &sim, [this] { sim.receive(pair.b()->readAll()); });
        QObject::connect(&sim, &TReaderSim::transmit, pair.b(), [this](const QByteArray &b) { pair.b()->write(b); });
        link.SetProtocol(PROT_STANDARD);
        link.Hooks.OnReceive = [](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            DecodeIdentityReply(cmd, args, buf, buflen);
        };
    }

    bool connect() { return link.OpenComm(false); }
    void setStored(uint16_t code, const QByteArray &value)
    {
        QByteArray reply;
        sim.store().Command(code, value, reply);
    }
    // The commands the sim received from `from` on.
    QStringList commandsSince(int from) const { return sim.commands().mid(from); }
};
