// HexToBytes: any text, any capacity, never a byte beyond the capacity; BytesToHex and
// HexToBytes are inverse.
#include "FuzzCommon.h"

#include "util/UTools.h"
#include "util/UWin1252.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the capacity, the rest is the text (8-bit, as from a reader or a file).
    const int capacity = data[0] % 64 == 63 ? 2048 : data[0] % 64;
    const QByteArray raw = FuzzBytes(data + 1, size - 1);
    const QString text = FromWin1252(raw);

    // An exact-size heap buffer, so ASan sees any write past `capacity`.
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    const int n = HexToBytes(text, out.data(), capacity);
    FUZZ_CHECK(n >= 0 && n <= capacity, QString::number(n));

    const QByteArray all = HexToBytes(text);
    FUZZ_CHECK(all.left(n) == QByteArray(reinterpret_cast<const char *>(out.data()), n), text);

    // Bytes -> hex -> bytes, with and without blanks between the pairs.
    FUZZ_CHECK(HexToBytes(BytesToHex(raw)) == raw, BytesToHex(raw));
    FUZZ_CHECK(HexToBytes(BytesToHex(raw, true)) == raw, BytesToHex(raw, true));
    return 0;
}
