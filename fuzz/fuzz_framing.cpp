// The framing on its own, fast: reply lines and OSDP packets assembled from any bytes, every
// complete packet decoded, and command strings of any text framed into OSDP packets that never
// exceed the transmit buffer.
#include "FuzzCommon.h"

#include "link/UFraming.h"
#include "util/UWin1252.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const TProtocol protocol = (data[0] & 1) ? PROT_OSDP : PROT_STANDARD;
    TRxAssembler rx;
    for (size_t i = 1; i < size; ++i) {
        switch (rx.Feed(data[i], protocol)) {
        case TRxAssembler::evPacket: {
            FUZZ_CHECK(rx.packet.size() <= RX_BUF_SIZE, QString::number(rx.packet.size()));
            // An exact-size copy, so ASan sees a read past the packet's end.
            std::vector<uint8_t> packet(rx.packet.begin(), rx.packet.end());
            bool nak = false;
            (void)ParseOsdpPacket(packet.data(), int(packet.size()), QStringLiteral("<"), QStringLiteral(">"), &nak);
            break;
        }
        case TRxAssembler::evLine:
            (void)ReplyCode(rx.line);
            break;
        default:
            break;
        }
        FUZZ_CHECK(rx.RxPtr >= 0 && rx.RxPtr <= RX_BUF_SIZE, QString::number(rx.RxPtr));
    }

    // The whole input as a command string: framing it fits the buffer or is refused.
    const QString cmd = FromWin1252(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    std::vector<uint8_t> tx(TX_BUF_SIZE);
    int txLen = -1;
    const bool built = BuildOsdpPacket(cmd, CommandCode(cmd), data[0] >> 1, tx.data(), txLen);
    FUZZ_CHECK(built ? (txLen > 0 && txLen <= TX_BUF_SIZE) : txLen == 0, QString::number(txLen));
    if (built) {
        // What we send, we can read back as one packet.
        TRxAssembler back;
        int packets = 0;
        for (int i = 0; i < txLen; ++i)
            if (back.Feed(tx[size_t(i)], PROT_OSDP) == TRxAssembler::evPacket)
                ++packets;
        FUZZ_CHECK(packets == 1, cmd);
    }
    (void)IsTextPayloadCommand(CommandCode(cmd));
    return 0;
}
