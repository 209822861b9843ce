/*
 * Receives a key file as numbered data lines and, on the closing line byte 0xFF, unwraps the
 * collected bytes with the AES key unwrap of RFC 3394. It then reads tag, length and key entries
 * that follow the 8-byte integrity block. FLines and FData hold the file in progress; any
 * out-of-order, oversized or malformed input resets them through discard and is refused. Only a
 * file that unwraps, passes the integrity check and yields at least one key replaces FKeys and
 * counts in FAccepted. Key material is overwritten with OPENSSL_cleanse before it is released.
 */
#include "sim/UKeyUpdateSim.h"

#include <QCryptographicHash>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <cstring>

namespace readersim {

namespace {

// A line carries at most 16 bytes and a file at most 512, so a file fits in 32 full lines.
constexpr int kMaxData = 512;
constexpr int kMaxLineBytes = 16;
const uint8_t kInitialValue[8] = {'V', 'O', 'S', 'K', 0x01, 0x00, 0x00, 0x00};

void wipe(QByteArray &a)
{
    // A shared buffer is only cleared, not overwritten, because data() on it would detach and
    // cleanse a fresh copy instead of the shared bytes.
    if (!a.isEmpty() && a.isDetached())
        OPENSSL_cleanse(a.data(), size_t(a.size()));
    a.clear();
}

// One AES-128 block decryption.
bool decryptBlock(const QByteArray &key, uint8_t block[16])
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    // The buffer has room for one block more than the input, as EVP_DecryptUpdate may need; with
    // padding off, exactly 16 bytes must come out.
    uint8_t out[32];
    int len = 0;
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t *>(key.constData()), nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && EVP_DecryptUpdate(ctx, out, &len, block, 16) == 1 && len == 16;
    if (ok)
        std::memcpy(block, out, 16);
    OPENSSL_cleanse(out, sizeof out);
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

} // namespace

// Any key that is not exactly 16 bytes long, not only an empty one, falls back to the generator's
// key.
TKeyUpdateSim::TKeyUpdateSim(const QByteArray &wrapKey) : FWrapKey(wrapKey.size() == 16 ? wrapKey : GeneratorWrapKey()) {}

TKeyUpdateSim::~TKeyUpdateSim()
{
    discard();
    wipe(FWrapKey);
    for (QByteArray &k : FKeys)
        wipe(k);
}

QByteArray TKeyUpdateSim::GeneratorWrapKey()
{
    return QCryptographicHash::hash(QByteArray::fromBase64("dGVzdGtleTE="), QCryptographicHash::Md5);
}

void TKeyUpdateSim::discard()
{
    wipe(FData);
    FLines = 0;
}

int TKeyUpdateSim::Command(const QByteArray &payload)
{
    if (payload.isEmpty()) {
        discard();
        return STATUS_REJECTED;
    }
    const int line = uint8_t(payload.at(0));
    if (line != 0xFF) {
        const QByteArray data = payload.mid(1);
        // Line 0 starts a new file; every other line must follow the one before.
        if (line == 0)
            discard();
        if (line != FLines || data.isEmpty() || data.size() > kMaxLineBytes || FData.size() + data.size() > kMaxData) {
            discard();
            return STATUS_REJECTED;
        }
        FData += data;
        ++FLines;
        return STATUS_OK;
    }
    if (payload.size() != 1) {
        discard();
        return STATUS_REJECTED;
    }
    // The pending file is cleared before the unwrap, so 0xFF always ends it, whether it is
    // accepted or not.
    QByteArray data = FData;
    discard();
    if (!unwrap(data)) {
        wipe(data);
        return STATUS_REJECTED;
    }
    QMap<int, QByteArray> keys;
    const int end = int(data.size());
    // Entries start after the integrity block, and a tag of 0 ends the list early. For example,
    // tag 0x1A with length 16 at p 8 takes bytes 10..25 and moves p to 26. A repeated tag keeps
    // the later key.
    for (int p = 8; p + 2 <= end;) {
        const int tag = uint8_t(data.at(p));
        const int len = uint8_t(data.at(p + 1));
        if (tag == 0)
            break;
        if (p + 2 + len > end || !(len == 8 || len == 16 || len == 24 || len == 32)) {
            wipe(data);
            return STATUS_REJECTED;
        }
        keys.insert(tag, data.mid(p + 2, len));
        p += 2 + len;
    }
    wipe(data);
    // A file with no entries is refused, and the previous keys stay in place.
    if (keys.isEmpty())
        return STATUS_REJECTED;
    for (QByteArray &k : FKeys)
        wipe(k);
    FKeys = keys;
    ++FAccepted;
    return STATUS_OK;
}

bool TKeyUpdateSim::unwrap(QByteArray &data) const
{
    // RFC 3394: the integrity block and at least two 64-bit blocks.
    if (data.size() % 8 != 0 || data.size() < 24)
        return false;
    // The unwrap works in place: d[0..7] is the register A and block i is R[i]. A 24-byte file
    // gives n 2 and 6 × 2 = 12 block decryptions.
    const int n = int(data.size() / 8) - 1;
    auto *d = reinterpret_cast<uint8_t *>(data.data());
    uint8_t b[16];
    for (int j = 5; j >= 0; --j) {
        for (int i = n; i >= 1; --i) {
            // t = n·j + i is XORed into A in big-endian order, with the last byte taking its
            // lowest bits, before A and R[i] are decrypted together.
            uint64_t t = uint64_t(n) * uint64_t(j) + uint64_t(i);
            std::memcpy(b, d, 8);
            for (int k = 7; k >= 0; --k, t >>= 8)
                b[k] ^= uint8_t(t & 0xFF);
            std::memcpy(b + 8, d + 8 * i, 8);
            // A failed decryption leaves the data half transformed; the caller wipes it in either
            // case.
            if (!decryptBlock(FWrapKey, b)) {
                OPENSSL_cleanse(b, sizeof b);
                return false;
            }
            std::memcpy(d, b, 8);
            std::memcpy(d + 8 * i, b + 8, 8);
        }
    }
    OPENSSL_cleanse(b, sizeof b);
    // The file is accepted only if A ends equal to the fixed initial value.
    return std::memcmp(d, kInitialValue, 8) == 0;
}

} // namespace readersim
