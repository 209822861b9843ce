/*
 * Implements AES-128 on single 16-byte blocks and CBC mode in place over a caller's buffer. Each
 * block call copies its input to a local state, derives round keys one at a time inside its
 * by-value key copy, and wipes both before returning. The CBC functions chain blocks through
 * g_chain, which outlives each call and is shared by both directions, so AESResetChainingVector
 * must run before every message.
 */
#include "keys/UAES.h"

#include "keys/USecureZero.h"

#include <cstring>

namespace {

// FIPS-197 S-box.
constexpr std::array<uint8_t, 256> kSBox = {
    0x63, 0x7C, 0x77, 0x7B, 0xF2, 0x6B, 0x6F, 0xC5, 0x30, 0x01, 0x67, 0x2B, 0xFE, 0xD7, 0xAB, 0x76,
    0xCA, 0x82, 0xC9, 0x7D, 0xFA, 0x59, 0x47, 0xF0, 0xAD, 0xD4, 0xA2, 0xAF, 0x9C, 0xA4, 0x72, 0xC0,
    0xB7, 0xFD, 0x93, 0x26, 0x36, 0x3F, 0xF7, 0xCC, 0x34, 0xA5, 0xE5, 0xF1, 0x71, 0xD8, 0x31, 0x15,
    0x04, 0xC7, 0x23, 0xC3, 0x18, 0x96, 0x05, 0x9A, 0x07, 0x12, 0x80, 0xE2, 0xEB, 0x27, 0xB2, 0x75,
    0x09, 0x83, 0x2C, 0x1A, 0x1B, 0x6E, 0x5A, 0xA0, 0x52, 0x3B, 0xD6, 0xB3, 0x29, 0xE3, 0x2F, 0x84,
    0x53, 0xD1, 0x00, 0xED, 0x20, 0xFC, 0xB1, 0x5B, 0x6A, 0xCB, 0xBE, 0x39, 0x4A, 0x4C, 0x58, 0xCF,
    0xD0, 0xEF, 0xAA, 0xFB, 0x43, 0x4D, 0x33, 0x85, 0x45, 0xF9, 0x02, 0x7F, 0x50, 0x3C, 0x9F, 0xA8,
    0x51, 0xA3, 0x40, 0x8F, 0x92, 0x9D, 0x38, 0xF5, 0xBC, 0xB6, 0xDA, 0x21, 0x10, 0xFF, 0xF3, 0xD2,
    0xCD, 0x0C, 0x13, 0xEC, 0x5F, 0x97, 0x44, 0x17, 0xC4, 0xA7, 0x7E, 0x3D, 0x64, 0x5D, 0x19, 0x73,
    0x60, 0x81, 0x4F, 0xDC, 0x22, 0x2A, 0x90, 0x88, 0x46, 0xEE, 0xB8, 0x14, 0xDE, 0x5E, 0x0B, 0xDB,
    0xE0, 0x32, 0x3A, 0x0A, 0x49, 0x06, 0x24, 0x5C, 0xC2, 0xD3, 0xAC, 0x62, 0x91, 0x95, 0xE4, 0x79,
    0xE7, 0xC8, 0x37, 0x6D, 0x8D, 0xD5, 0x4E, 0xA9, 0x6C, 0x56, 0xF4, 0xEA, 0x65, 0x7A, 0xAE, 0x08,
    0xBA, 0x78, 0x25, 0x2E, 0x1C, 0xA6, 0xB4, 0xC6, 0xE8, 0xDD, 0x74, 0x1F, 0x4B, 0xBD, 0x8B, 0x8A,
    0x70, 0x3E, 0xB5, 0x66, 0x48, 0x03, 0xF6, 0x0E, 0x61, 0x35, 0x57, 0xB9, 0x86, 0xC1, 0x1D, 0x9E,
    0xE1, 0xF8, 0x98, 0x11, 0x69, 0xD9, 0x8E, 0x94, 0x9B, 0x1E, 0x87, 0xE9, 0xCE, 0x55, 0x28, 0xDF,
    0x8C, 0xA1, 0x89, 0x0D, 0xBF, 0xE6, 0x42, 0x68, 0x41, 0x99, 0x2D, 0x0F, 0xB0, 0x54, 0xBB, 0x16,
};

// Because the S-box maps the 256 byte values one-to-one, each slot of inv is written exactly once;
// e.g. box[0x00] = 0x63 gives inv[0x63] = 0x00.
constexpr std::array<uint8_t, 256> invert(const std::array<uint8_t, 256> &box)
{
    std::array<uint8_t, 256> inv{};
    for (int i = 0; i < 256; ++i)
        inv[box[i]] = static_cast<uint8_t>(i);
    return inv;
}

// Multiplication in GF(2^8) over x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        // Doubles a in the field: shift left and, when the top bit falls out, reduce with 0x1B;
        // e.g. 0x80 shifts to 0x100 and reduces to 0x1B.
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return p;
}

// Products of every byte with one factor, so column mixing needs only table lookups.
constexpr std::array<uint8_t, 256> mulTable(uint8_t factor)
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = gmul(static_cast<uint8_t>(i), factor);
    return t;
}

constexpr auto kInvSBox = invert(kSBox);
constexpr auto kMul2 = mulTable(2);
constexpr auto kMul3 = mulTable(3);
constexpr auto kMul9 = mulTable(9);
constexpr auto kMul11 = mulTable(11);
constexpr auto kMul13 = mulTable(13);
constexpr auto kMul14 = mulTable(14);

static_assert(kInvSBox[0x63] == 0x00 && kInvSBox[0x16] == 0xFF);
static_assert(kMul2[0x80] == 0x1B && kMul3[0x57] == 0xF9 && kMul14[0x01] == 0x0E);

// Round constants of rounds 1..10 (index 0 unused).
constexpr uint8_t kRcon[11] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

using State = uint8_t[16]; // byte i = row i % 4, column i / 4

// The chaining vector of the CBC calls: one for the whole run, shared by both directions.
TAesBlock g_chain{};

inline void xorBlock(uint8_t *s, const uint8_t *k)
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

// Round key r-1 -> round key r, in place.
inline void nextRoundKey(uint8_t *k, int r)
{
    // Column 0 takes the last column rotated up one byte (bytes 13, 14, 15, 12), substituted, plus
    // the round constant; each later column then XORs the already-updated column before it, so the
    // loop order matters.
    k[0] ^= kSBox[k[13]] ^ kRcon[r];
    k[1] ^= kSBox[k[14]];
    k[2] ^= kSBox[k[15]];
    k[3] ^= kSBox[k[12]];
    for (int i = 4; i < 16; ++i)
        k[i] ^= k[i - 4];
}

// Round key r -> round key r-1, in place.
inline void previousRoundKey(uint8_t *k, int r)
{
    // Going from byte 15 down keeps k[i - 4] at its round-r value while it is removed from k[i];
    // only then do bytes 12..15 hold the earlier last column that undoing column 0 needs.
    for (int i = 15; i >= 4; --i)
        k[i] ^= k[i - 4];
    k[0] ^= kSBox[k[13]] ^ kRcon[r];
    k[1] ^= kSBox[k[14]];
    k[2] ^= kSBox[k[15]];
    k[3] ^= kSBox[k[12]];
}

// SubBytes and ShiftRows in one pass: row j rotates left by j.
inline void subShift(uint8_t *s)
{
    uint8_t t;
    s[0] = kSBox[s[0]];
    s[4] = kSBox[s[4]];
    s[8] = kSBox[s[8]];
    s[12] = kSBox[s[12]];

    // Row 1 rotates left by one, saving the byte that wraps around.
    t = s[1];
    s[1] = kSBox[s[5]];
    s[5] = kSBox[s[9]];
    s[9] = kSBox[s[13]];
    s[13] = kSBox[t];

    // Row 2 rotates by two columns, which is two swaps.
    t = s[2];
    s[2] = kSBox[s[10]];
    s[10] = kSBox[t];
    t = s[6];
    s[6] = kSBox[s[14]];
    s[14] = kSBox[t];

    // Row 3 rotates left by three, i.e. right by one.
    t = s[15];
    s[15] = kSBox[s[11]];
    s[11] = kSBox[s[7]];
    s[7] = kSBox[s[3]];
    s[3] = kSBox[t];
}

// InvShiftRows and InvSubBytes in one pass: row j rotates right by j.
inline void invShiftSub(uint8_t *s)
{
    uint8_t t;
    s[0] = kInvSBox[s[0]];
    s[4] = kInvSBox[s[4]];
    s[8] = kInvSBox[s[8]];
    s[12] = kInvSBox[s[12]];

    t = s[13];
    s[13] = kInvSBox[s[9]];
    s[9] = kInvSBox[s[5]];
    s[5] = kInvSBox[s[1]];
    s[1] = kInvSBox[t];

    t = s[2];
    s[2] = kInvSBox[s[10]];
    s[10] = kInvSBox[t];
    t = s[6];
    s[6] = kInvSBox[s[14]];
    s[14] = kInvSBox[t];

    t = s[3];
    s[3] = kInvSBox[s[7]];
    s[7] = kInvSBox[s[11]];
    s[11] = kInvSBox[s[15]];
    s[15] = kInvSBox[t];
}

inline void mixColumns(uint8_t *s)
{
    // Every output byte of a column depends on all four inputs, so they are read into locals
    // before any is overwritten.
    for (int c = 0; c < 16; c += 4) {
        const uint8_t a0 = s[c], a1 = s[c + 1], a2 = s[c + 2], a3 = s[c + 3];
        s[c] = kMul2[a0] ^ kMul3[a1] ^ a2 ^ a3;
        s[c + 1] = a0 ^ kMul2[a1] ^ kMul3[a2] ^ a3;
        s[c + 2] = a0 ^ a1 ^ kMul2[a2] ^ kMul3[a3];
        s[c + 3] = kMul3[a0] ^ a1 ^ a2 ^ kMul2[a3];
    }
}

inline void invMixColumns(uint8_t *s)
{
    for (int c = 0; c < 16; c += 4) {
        const uint8_t a0 = s[c], a1 = s[c + 1], a2 = s[c + 2], a3 = s[c + 3];
        s[c] = kMul14[a0] ^ kMul11[a1] ^ kMul13[a2] ^ kMul9[a3];
        s[c + 1] = kMul9[a0] ^ kMul14[a1] ^ kMul11[a2] ^ kMul13[a3];
        s[c + 2] = kMul13[a0] ^ kMul9[a1] ^ kMul14[a2] ^ kMul11[a3];
        s[c + 3] = kMul11[a0] ^ kMul13[a1] ^ kMul9[a2] ^ kMul14[a3];
    }
}

// Rounds the count up to whole blocks and compares with the buffer; e.g. count 20 needs 32 bytes,
// so a 24-byte buffer fails.
bool cbcFits(std::span<uint8_t> buffer, size_t count)
{
    if (count > buffer.size())
        return false;
    const size_t whole = (count + AES_BLOCK_SIZE - 1) / AES_BLOCK_SIZE * AES_BLOCK_SIZE;
    return whole <= buffer.size();
}

} // namespace

void AESEncryptBlock(uint8_t *out, const uint8_t *in, TAesKey key)
{
    State s;
    std::memcpy(s, in, 16); // copied first: `out` may be `in`
    uint8_t *k = key.data(); // our own copy becomes the working round key

    // Round r adds round key r-1, advances the key to r, then substitutes and shifts rows; the
    // tenth round leaves out MixColumns.
    for (int r = 1; r <= 10; ++r) {
        xorBlock(s, k);
        nextRoundKey(k, r);
        subShift(s);
        if (r < 10)
            mixColumns(s);
    }
    xorBlock(s, k);
    std::memcpy(out, s, 16);
    // The key wrap runs master keys through here: no copy of them or of the round keys stays
    // behind on the stack.
    SecureZero(s, sizeof s);
    // Wipes only the by-value copy; the caller's key is untouched.
    SecureZero(key);
}

void AESDecryptBlock(uint8_t *out, const uint8_t *in, TAesKey key)
{
    State s;
    std::memcpy(s, in, 16);
    uint8_t *k = key.data();
    // Round keys are needed in reverse: the key is advanced to the end, then stepped back one
    // round per iteration.
    for (int r = 1; r <= 10; ++r)
        nextRoundKey(k, r); // round key 10

    for (int r = 0; r < 10; ++r) {
        xorBlock(s, k);
        previousRoundKey(k, 10 - r);
        // The last encryption round had no MixColumns, so the first inverse round skips it.
        if (r != 0)
            invMixColumns(s);
        invShiftSub(s);
    }
    xorBlock(s, k); // the cipher key again
    std::memcpy(out, s, 16);
    SecureZero(s, sizeof s);
    SecureZero(key);
}

bool AESEncryptCBC(TAesKey key, std::span<uint8_t> buffer, size_t count)
{
    if (!cbcFits(buffer, count))
        return false;
    // Each block is XORed with the previous ciphertext block (the vector for the first), encrypted
    // in place, and becomes the next chaining value.
    for (size_t off = 0; off < count; off += AES_BLOCK_SIZE) {
        uint8_t *p = buffer.data() + off;
        xorBlock(p, g_chain.data());
        AESEncryptBlock(p, p, key);
        std::memcpy(g_chain.data(), p, AES_BLOCK_SIZE);
    }
    return true;
}

bool AESDecryptCBC(TAesKey key, std::span<uint8_t> buffer, size_t count)
{
    if (!cbcFits(buffer, count))
        return false;
    for (size_t off = 0; off < count; off += AES_BLOCK_SIZE) {
        uint8_t *p = buffer.data() + off;
        uint8_t saved[AES_BLOCK_SIZE];
        // The ciphertext is saved before the in-place decryption overwrites it, because it chains
        // into the next block.
        std::memcpy(saved, p, AES_BLOCK_SIZE);
        AESDecryptBlock(p, p, key);
        xorBlock(p, g_chain.data());
        std::memcpy(g_chain.data(), saved, AES_BLOCK_SIZE);
    }
    return true;
}

// Without this call a message continues the previous message's chain.
void AESResetChainingVector() { g_chain.fill(0); }
