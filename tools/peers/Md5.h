#pragma once
// MD5 as the game client computes it over its data files, written apart from
// the server's on purpose: a login test then compares two readings.
#include <cstddef>
#include <string>

namespace peers {

// The 32 lower-case hexadecimal digits of the digest of the bytes.
std::string Md5Hex(const void* bytes, size_t size);

} // namespace peers
