/*
 * Computes an MD5 digest over input that may arrive in pieces. Update gathers bytes into 64-byte
 * blocks and passes full ones to the transform, which folds them into four chaining words; Final
 * pads the message, adds its bit length and writes the words as text. The bit count also tells how
 * many bytes wait in the block buffer, so no separate fill counter is kept.
 */
#include "foundation/MD5Checksum.h"

#include <cstring>

namespace {

// n must be 1 to 31, as a shift by 32 is undefined; the shift table keeps within 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// One row for each round of 16 steps; the four amounts repeat within the round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

void CMD5Checksum::md5_Reset() {
    memset(block_, 0, sizeof block_);
    bitCount_[0] = bitCount_[1] = 0;
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
}

void CMD5Checksum::md5_Transform(const uint8_t block[64]) {
    uint32_t x[16];
    // Words are built low byte first, as MD5 requires, so the result does not depend on the
    // machine's byte order.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        // g picks the message word for this step. In the second round, step 16 gives (5 * 16 + 1)
        // % 16 = 1, so it uses x[1].
        uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[i / 16][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void CMD5Checksum::md5_Update(const void* bytes, size_t length) {
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    // Bits to bytes, modulo 64: after 70 bytes the count is 560 bits, and 560 / 8 & 63 gives 6
    // waiting bytes.
    size_t used = (bitCount_[0] >> 3) & 63;
    uint64_t bits = (uint64_t(bitCount_[1]) << 32 | bitCount_[0]) + uint64_t(length) * 8;
    bitCount_[0] = uint32_t(bits);
    bitCount_[1] = uint32_t(bits >> 32);
    if (used) {
        size_t take = 64 - used < length ? 64 - used : length;
        memcpy(block_ + used, in, take);
        in += take;
        length -= take;
        // The block is still not full, so the bytes wait for the next call.
        if (used + take < 64) return;
        md5_Transform(block_);
    }
    for (; length >= 64; in += 64, length -= 64) md5_Transform(in);
    if (length) memcpy(block_, in, length);
}

void CMD5Checksum::md5_Final(char out[kDigestTextLength + 1]) {
    // The length is saved before padding, because md5_Update counts the padding bytes too.
    uint8_t lengthBytes[8];
    for (int i = 0; i < 4; ++i) {
        lengthBytes[i] = uint8_t(bitCount_[0] >> (8 * i));
        lengthBytes[4 + i] = uint8_t(bitCount_[1] >> (8 * i));
    }
    static const uint8_t kPadding[64] = {0x80};
    size_t used = (bitCount_[0] >> 3) & 63;
    // Padding ends at byte 56 of a block, leaving 8 for the length. With 3 bytes used it adds 53;
    // with 56 used it adds 64 and runs into another block.
    md5_Update(kPadding, used < 56 ? 56 - used : 120 - used);
    md5_Update(lengthBytes, 8);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        uint8_t byte = uint8_t(state_[i / 4] >> (8 * (i % 4)));
        out[i * 2] = kHex[byte >> 4];
        out[i * 2 + 1] = kHex[byte & 15];
    }
    out[kDigestTextLength] = 0;
    md5_Reset();
}

void CMD5Checksum::md5_Digest(const void* bytes, size_t length, char out[kDigestTextLength + 1]) {
    md5_Reset();
    md5_Update(bytes, length);
    md5_Final(out);
}
