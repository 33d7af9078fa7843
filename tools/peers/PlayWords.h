#pragma once
// What the play client's files share: a frame's body read with its length
// checked at every field, little-endian fields written, command words and
// the numbers a typed line holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace peers::playwords {

struct Body {
    const std::string& b;
    bool Has(size_t at, size_t width) const { return at + width <= b.size(); }
    uint8_t U8(size_t at) const { return uint8_t(b[at]); }
    uint16_t U16(size_t at) const { return uint16_t(U8(at) | U8(at + 1) << 8); }
    uint32_t U32(size_t at) const { return U16(at) | uint32_t(U16(at + 2)) << 16; }
    int32_t I32(size_t at) const { return int32_t(U32(at)); }
    uint64_t U64(size_t at) const { return U32(at) | uint64_t(U32(at + 4)) << 32; }
    std::string Text(size_t at, size_t width) const {
        std::string s = b.substr(at, width);
        return s.substr(0, s.find('\0'));
    }
};

// The low bytes of v, least significant first.
inline std::string Le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}
inline std::string Le16(uint16_t v) { return Le(v, 2); }
inline std::string Le32(int32_t v) { return Le(uint32_t(v), 4); }

constexpr uint16_t Cmd(unsigned dept, unsigned cmd) { return uint16_t(dept << 10 | cmd); }

inline std::string Format(const char* format, auto... args) {
    char line[512];
    snprintf(line, sizeof line, format, args...);
    return line;
}

// A whole word as a number within [low, high].
inline bool Number(const std::string& word, long long low, long long high, long long* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long long v = strtoll(word.c_str(), &end, 10);
    if (*end != 0 || v < low || v > high) return false;
    *out = v;
    return true;
}

} // namespace peers::playwords
