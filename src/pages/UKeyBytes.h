#pragma once
// Fixed byte fields with a separate used length, as the identification pages keep their keys
// and application IDs. The same few steps (show the used bytes, take them back from hex text,
// forget a key) are needed by several pages and by both halves of each page, so they live here
// once. Keys are cleared with a write the compiler may not drop: a key the page no longer
// holds should not linger in memory either.
#include "util/UTools.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Zeros `size` bytes at `data` in a way the optimiser keeps even when the memory is freed next.
inline void WipeBytes(void *data, size_t size)
{
    volatile uint8_t *p = static_cast<volatile uint8_t *>(data);
    while (size--)
        *p++ = 0;
}

template <size_t N>
void WipeBytes(std::array<uint8_t, N> &a)
{
    WipeBytes(a.data(), N);
}

// The first `len` bytes (at most the field's size) as upper-case hex.
template <size_t N>
QString UsedBytesText(const std::array<uint8_t, N> &a, int len)
{
    return BytesToHex(a.data(), std::clamp(len, 0, int(N)));
}

// The field from hex text: cut to the field's size, every byte beyond the text cleared (a key
// that is too short goes out padded with zeros, never with the tail of an older key). Returns
// the number of bytes taken.
template <size_t N>
int SetUsedBytes(std::array<uint8_t, N> &a, const QString &hex)
{
    std::array<uint8_t, N> bytes{};
    const int n = HexToBytes(hex, bytes.data(), int(N));
    a = bytes;
    WipeBytes(bytes);
    return n;
}

// Keeps the first `len` bytes, clears the rest; returns the length held to the field's size.
template <size_t N>
int KeepUsedBytes(std::array<uint8_t, N> &a, int len)
{
    len = std::clamp(len, 0, int(N));
    WipeBytes(a.data() + len, N - size_t(len));
    return len;
}
