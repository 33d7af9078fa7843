#pragma once
// MD5 (RFC 1321) with the digest as 32 lower-case hexadecimal characters.
#include <cstddef>
#include <cstdint>

// A digest text: 32 characters, not terminated where it is stored.
constexpr size_t kDigestTextLength = 32;

class CMD5Checksum {
public:
    CMD5Checksum() { md5_Reset(); }
    virtual ~CMD5Checksum() = default;

    // A fresh computation over the bytes; out receives 32 characters and a
    // terminating zero (33 bytes).
    void md5_Digest(const void* bytes, size_t length, char out[kDigestTextLength + 1]);

    void md5_Reset();
    void md5_Update(const void* bytes, size_t length);
    // Finishes the computation and writes the digest text (33 bytes with the zero);
    // the object is ready for a new computation afterwards.
    void md5_Final(char out[kDigestTextLength + 1]);
    // One 64-byte block into the chaining words.
    void md5_Transform(const uint8_t block[64]);

private:
    uint8_t block_[64];
    uint32_t bitCount_[2];  // message length in bits: low, high
    uint32_t state_[4];
};
