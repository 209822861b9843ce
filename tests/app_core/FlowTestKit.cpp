/*
 * Sets up and tears down the rig around the reader simulator. The constructor clears the
 * program-wide state and sends every reply the link receives into the session. start launches the
 * simulator, points the link at its device and marks the reader as an identified type 9 reader
 * with firmware 0x174. written turns the writes the spy captured into trimmed command lines.
 */
#include "FlowTestKit.h"

#include "util/UGlobals.h"

TFlowRig::TFlowRig()
{
    ResetGlobals();
    UnlockChallenge = 0;
    session.SetLink(&link);
    link.Hooks.OnReceive = [this](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        session.OnReceive(cmd, args, buf, buflen);
    };
}

TFlowRig::~TFlowRig()
{
    // Hooks are cleared before closing, so no reply can reach the session while the rig is being
    // destroyed.
    link.Hooks = TLinkHooks();
    if (link.IsOpen())
        link.CloseComm();
    ResetGlobals();
}

bool TFlowRig::start(const QStringList &args)
{
    QString error;
    if (!sim.start(args, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    link.SetComPort(sim.device());
    link.SetBaudRate(115200);
    link.SetProtocol(args.contains(QStringLiteral("osdp")) ? PROT_OSDP : PROT_STANDARD);
    ReaderType = 9;
    ReaderModel = 9;
    FirmwareVersion = 0x174;
    Connected = true;
    return link.OpenPort();
}

QStringList TFlowRig::written() const
{
    QStringList r;
    for (const QByteArray &w : spy.writes) {
        // A write of at least 6 bytes starting with 0x53 is treated as an OSDP packet.
        if (w.size() >= 6 && uint8_t(w[0]) == 0x53)
            continue; // OSDP packets: the tests that use them look at the simulator's own log
        for (const QByteArray &line : w.split('\n'))
            if (!line.trimmed().isEmpty())
                r << QString::fromLatin1(line.trimmed());
    }
    return r;
}
