/*
 * Checks the MD5 text digest against known values, then checks that feeding data in pieces gives
 * the same digest as one call.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/MD5Checksum.h"

namespace {

std::string Digest(const std::string& s) {
    CMD5Checksum md5;
    char out[kDigestTextLength + 1];
    md5.md5_Digest(s.data(), s.size(), out);
    return out;
}

} // namespace

// The 62-character text leaves no room in its 64-byte block for the padding and the 8-byte length,
// so a second block must be added.
TEST(MD5Checksum, PublishedTestVectors) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Digest(c.text), c.digest) << '"' << c.text << '"';
}

TEST(MD5Checksum, PiecewiseUpdatesAcrossBlockBoundariesMatchOneShot) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data.push_back(char(i * 7 + 3));
    const std::string whole = Digest(data);
    // Steps of 63, 64 and 65 end a piece just before, on and just after a block edge; 1 needs many
    // calls to fill a block, and 200 holds several.
    for (size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
        CMD5Checksum md5;
        for (size_t at = 0; at < data.size(); at += step)
            md5.md5_Update(data.data() + at, std::min(step, data.size() - at));
        char out[kDigestTextLength + 1];
        md5.md5_Final(out);
        EXPECT_EQ(whole, out) << "step " << step;
    }
}
