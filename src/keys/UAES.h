#pragma once
// AES-128 (FIPS-197): single blocks, and CBC over a buffer with one chaining vector that is
// shared by CBC encryption and decryption and lives for the whole run.
//
// No expanded key schedule is kept: every block call derives its round keys from the 16 key
// bytes as it goes, on the stack. Nothing here allocates. The key is taken by value, so the
// caller's copy is never written; wiping it after use is the caller's job.
//
// The CBC calls share the chaining vector and are therefore not reentrant: reset it with
// AESResetChainingVector() right before every message and do not interleave two messages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

using TAesKey = std::array<uint8_t, 16>;
using TAesBlock = std::array<uint8_t, 16>;

constexpr size_t AES_BLOCK_SIZE = 16;

// out := AES-128 encryption of the 16 bytes at `in`. `out` and `in` may be the same buffer.
void AESEncryptBlock(uint8_t *out, const uint8_t *in, TAesKey key);
// out := AES-128 decryption of the 16 bytes at `in`. `out` and `in` may be the same buffer.
void AESDecryptBlock(uint8_t *out, const uint8_t *in, TAesKey key);

// CBC in place over the blocks at offsets 0, 16, 32, ... below `count`, starting from the
// chaining vector; afterwards the vector holds the last ciphertext block, so a second call
// without a reset continues the chain. A `count` that is not a multiple of 16 still treats
// its last partial block as a whole one, so the buffer must reach the next multiple of 16
// (the caller fills the tail). When it does not, nothing is touched and false is returned.
// A `count` of 0 changes neither the buffer nor the vector.
bool AESEncryptCBC(TAesKey key, std::span<uint8_t> buffer, size_t count);
bool AESDecryptCBC(TAesKey key, std::span<uint8_t> buffer, size_t count);

// The chaining vector becomes 16 zero bytes.
void AESResetChainingVector();
