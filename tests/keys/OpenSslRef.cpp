/*
 * Wraps OpenSSL's EVP interface to give reference results for AES-128 in ECB or CBC, for MD5 and
 * for the AES-128 key wrap. Each function makes its own context, runs one Init, Update and Final
 * pass over the whole input and returns an empty QByteArray as soon as any step fails. The output
 * buffers are sized above what OpenSSL can write and then cut to the length it reports.
 */
#include "OpenSslRef.h"

#include <openssl/evp.h>

#include <memory>

namespace ossl {

// An empty iv selects ECB and passes a null IV; any other iv selects CBC. Because padding is
// switched off after Init, input that is not a whole number of 16-byte blocks makes the Final step
// fail and gives an empty result.
QByteArray aes128(const QByteArray &key, const QByteArray &data, bool encrypt, const QByteArray &iv)
{
    // The unique_ptr frees the context on every return path, the early failure returns included.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const EVP_CIPHER *cipher = iv.isEmpty() ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(iv.constData());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1)
        return QByteArray();
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Update and Final together write at most the input length here, so 16 spare bytes is room
    // enough; the resize then keeps exactly n + tail bytes.
    QByteArray out(data.size() + 16, '\0');
    int n = 0;
    int tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) != 1
        || EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1)
        return QByteArray();
    out.resize(n + tail);
    return out;
}

QByteArray md5(const QByteArray &data)
{
    // The buffer is sized for the largest digest OpenSSL supports, and the resize cuts it to the
    // length it reports, 16 bytes for MD5.
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int n = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()), &n, EVP_md5(), nullptr) != 1)
        return QByteArray();
    out.resize(int(n));
    return out;
}

QByteArray aes128Wrap(const QByteArray &key, const QByteArray &iv, const QByteArray &data, bool wrap)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return QByteArray();
    // OpenSSL refuses to initialise a wrap cipher unless this flag is set on the context first, so
    // it must come before EVP_CipherInit_ex.
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_wrap(), nullptr, k, v, wrap ? 1 : 0) != 1)
        return QByteArray();
    QByteArray out(data.size() + 16, '\0');
    int n = 0;
    int tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    // Treating an output length of zero or less as failure is what turns an unwrap whose integrity
    // check fails into the empty result.
    if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) != 1
        || n <= 0 || EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1)
        return QByteArray();
    out.resize(n + tail);
    return out;
}

} // namespace ossl
