#pragma once
// Drives a TReaderSim the way a serial line would: bytes in, everything it sends collected.
#include "sim/UReaderSim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QtTest>

struct SimHarness {
    TReaderSim Sim;
    QByteArray Out;           // everything transmitted so far
    QList<QByteArray> Chunks; // one entry per transmit() signal

    explicit SimHarness(const TReaderSimOptions &o = TReaderSimOptions())
        : Sim(o)
    {
        QObject::connect(&Sim, &TReaderSim::transmit, [this](const QByteArray &b) {
            Out += b;
            Chunks << b;
        });
    }

    // Standard protocol: sends one command line and returns the reply lines before "DONE"
    // (without line ends). Empty list with `done` false when no DONE came.
    QStringList Command(const QString &command, bool *done = nullptr, int timeoutMs = 3000)
    {
        Out.clear();
        Sim.receive(command.toLatin1() + "\n");
        const bool gotDone = QTest::qWaitFor([this] { return Out.contains("DONE\r\n"); }, timeoutMs);
        if (done)
            *done = gotDone;
        QStringList lines;
        if (!gotDone)
            return lines;
        for (const QByteArray &l : Out.split('\n')) {
            const QByteArray t = l.trimmed();
            if (t == "DONE")
                break;
            if (!t.isEmpty())
                lines << QString::fromLatin1(t);
        }
        return lines;
    }

    // The single reply line of a command ("" when there was none).
    QString Reply(const QString &command)
    {
        const QStringList lines = Command(command);
        return lines.isEmpty() ? QString() : lines.first();
    }
};

// A command packet as the tool builds it (control panel side), written out by hand from the
// packet layout so that the sim's parser is checked against an independent construction.
inline QByteArray OsdpCommandPacket(uint8_t address, uint8_t command, const QByteArray &data, bool corruptCrc = false)
{
    QByteArray p;
    const int total = 6 + data.size() + 2;
    p.append(char(0x53));
    p.append(char(address));
    p.append(char(total & 0xFF));
    p.append(char(total >> 8));
    p.append(char(0x05));
    p.append(char(command));
    p.append(data);
    uint16_t crc = TReaderSim::OsdpCrc(p);
    if (corruptCrc)
        crc ^= 0x0101;
    p.append(char(crc & 0xFF));
    p.append(char(crc >> 8));
    return p;
}

// The manufacturer command carrying a reader command: 00 0D 0A, code high/low, payload bytes.
inline QByteArray OsdpReaderCommand(uint8_t address, uint16_t code, const QByteArray &payload)
{
    QByteArray data = QByteArray::fromHex("000D0A");
    data.append(char(code >> 8));
    data.append(char(code & 0xFF));
    data.append(payload);
    return OsdpCommandPacket(address, 0x80, data);
}
