#pragma once
// Byte-level helpers of the definition reader over code page 949 text: a lead
// byte and its trail byte are one character and never a separator.
#include <cstddef>
#include <cstring>

#include "foundation/CodePage949.h"

namespace deftext {

inline size_t CharLength(const char* s, size_t len, size_t p) {
    return CodePage949::cp_IsLeadByte(static_cast<unsigned char>(s[p])) && p + 1 < len && s[p + 1] ? 2 : 1;
}

inline bool IsSeparatorAt(const char* s, size_t len, size_t p, const char* separators) {
    if (!s[p] || CharLength(s, len, p) == 2) return false;
    return strchr(separators, s[p]) != nullptr;
}

// Equality without regard to the case of single-byte letters; double-byte
// characters compare byte for byte.
inline bool EqualNoCase(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned char)(c + 32) : c; };
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *y) {
        if (CodePage949::cp_IsLeadByte(*x) && x[1]) {
            if (x[0] != y[0] || x[1] != y[1]) return false;
            x += 2;
            y += 2;
            continue;
        }
        if (lower(*x) != lower(*y)) return false;
        ++x;
        ++y;
    }
    return *x == *y;
}

} // namespace deftext
