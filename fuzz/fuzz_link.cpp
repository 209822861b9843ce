// The link's receive path: bytes from the reader, in both protocols and in every boot mode,
// through the line and packet assembly, the OSDP packet decoding, the identification replies
// and every configuration page, as zentactl wires them. The input is a series of chunks, each
//   control byte: bit 0 OSDP, bits 1-3 boot mode, bit 4 device address 0x7F, bit 5 a command
//                 code follows (two bytes, the outstanding command)
//   length byte:  the bytes that follow (255: all the rest)
//   the bytes the reader sends.
#include "FuzzCommon.h"

#include "app/UConfigFlows.h"
#include "app/UHeadlessPages.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"

#include <algorithm>

namespace {

// Keeps the reads of the hooks below from being optimised away.
volatile uint32_t Sink = 0;
void Use(uint32_t v) { Sink = Sink + v; }

struct TFixture {
    TMemoryPortPair Cable;
    TCommLink Link{Cable.a()};
    THeadlessPages Pages;
    TConfigSession Session{&Link};

    TFixture()
    {
        Session.SetPages(Pages.Pages(), Pages.SettingsPage());
        Link.Hooks.OnReceive = [this](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            FUZZ_CHECK(buflen >= 0 && buflen <= RX_BUF_SIZE, QString::number(buflen));
            // Every byte the link says it decoded must be readable.
            for (int i = 0; i < buflen; ++i)
                Use(buf[i]);
            DecodeIdentityReply(cmd, args, buf, buflen);
            Session.OnReceive(cmd, args, buf, buflen);
        };
        Link.Hooks.OnDfuReceive = [](uint8_t b) { Use(b); };
        Link.Hooks.OnSM6300ReceiveByte = [](uint8_t b) { Use(b); };
        Link.Hooks.OnRN4020Receive = [](const QString &line) { Use(uint32_t(line.size())); };
        Link.Hooks.OnSM6300Receive = [](const QString &line) { Use(uint32_t(line.size())); };
    }
};

TFixture &Fixture()
{
    static TFixture *f = new TFixture;
    return *f;
}

constexpr TBootMode kModes[] = {bmIDLE, bmIDLE, bmIDLE, bmDFU, bmRN4020, bmSM6300, bmSM6300_TRANSPARENT, bmIDLE};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInitApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFixture &fx = Fixture();
    size_t pos = 0;
    // Every input starts from a link that has just been opened.
    fx.Link.SetBootMode(bmIDLE, 0, 0);
    fx.Link.SetProtocol(PROT_STANDARD);
    fx.Link.SetProtocol(PROT_OSDP);
    ResetReaderIdentity();
    fx.Session.InitAllPages(true);

    while (pos < size) {
        const uint8_t control = data[pos++];
        fx.Link.SetProtocol((control & 1) ? PROT_OSDP : PROT_STANDARD);
        fx.Link.SetBootMode(kModes[(control >> 1) & 7], 0, 0);
        fx.Link.SetDeviceAddr((control & 0x10) ? 0x7F : 0);
        if ((control & 0x20) && pos + 2 <= size) {
            fx.Link.TxCmd = ((data[pos] << 8) | data[pos + 1]) & 0xFFF;
            pos += 2;
        }
        if (pos >= size)
            break;
        const size_t length = data[pos] == 255 ? size - pos - 1 : std::min<size_t>(data[pos], size - pos - 1);
        ++pos;
        fx.Link.ReceiveBytes(QByteArray(reinterpret_cast<const char *>(data + pos), qsizetype(length)));
        pos += length;
        FUZZ_CHECK(fx.Link.RxPtr() >= 0 && fx.Link.RxPtr() <= RX_BUF_SIZE, QString::number(fx.Link.RxPtr()));
    }
    fx.Link.SetBootMode(bmIDLE, 0, 0);
    return 0;
}
