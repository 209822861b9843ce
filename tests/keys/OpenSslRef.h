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
} // namespace ossl
