#pragma once
// OpenSSL as the reference the tests compare our cipher and digest with.
#include <QByteArray>
#include <cstdint>

namespace ossl {
// AES-128 without padding; `data` must be whole blocks. `iv` empty = ECB, else CBC with it.
QByteArray aes128(const QByteArray &key, const QByteArray &data, bool encrypt, const QByteArray &iv = QByteArray());
inline QByteArray cbcZeroIv(const QByteArray &key, const QByteArray &data, bool encrypt)
{
    return aes128(key, data, encrypt, QByteArray(16, '\0'));
}
QByteArray md5(const QByteArray &data);
// The AES-128 key wrap of RFC 3394 (OpenSSL's id-aes128-wrap) with the 8-byte initial value
// `iv`. Wrapping: `data` is the key data; unwrapping: the wrapped data, and an empty result
// when the integrity check fails.
QByteArray aes128Wrap(const QByteArray &key, const QByteArray &iv, const QByteArray &data, bool wrap);
} // namespace ossl
