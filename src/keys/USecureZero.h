#pragma once
// Wiping key material. A plain memset of a buffer that is never read again may be dropped by
// the optimiser; writes through a volatile pointer may not, so the bytes really become zero.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

void SecureZero(void *data, size_t size);

// Builds with tests only: a function told of every buffer just before it is wiped, so a test can
// see that a buffer holding key material was wiped when its owner was done with it. Null for
// none. Not present in a build without tests.
using TSecureZeroHook = void (*)(const void *data, size_t size);
void SetSecureZeroHook(TSecureZeroHook hook);

template <size_t N>
inline void SecureZero(std::array<uint8_t, N> &a)
{
    SecureZero(a.data(), a.size());
}

// Zeroes the bytes of `a` (when this is the only copy of them; a shared copy is someone
// else's to wipe) and empties it.
inline void SecureWipe(QByteArray &a)
{
    if (!a.isEmpty() && a.isDetached())
        SecureZero(a.data(), size_t(a.size()));
    a.clear();
}

inline void SecureWipe(QString &s)
{
    if (!s.isEmpty() && s.isDetached())
        SecureZero(s.data(), size_t(s.size()) * sizeof(QChar));
    s.clear();
}
