#pragma once
// Byte-level helpers of the definition reader for texts in the double-byte code
// page: a lead byte (0x81-0xFE) and its trail byte are one character.
#include <cstddef>
#include <cstring>

namespace deftext {

inline bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

inline size_t CharLength(const char* s, size_t len, size_t p) {
    return IsLead(static_cast<unsigned char>(s[p])) && p + 1 < len && s[p + 1] ? 2 : 1;
}

inline bool IsSeparatorAt(const char* s, size_t len, size_t p, const char* separators) {
    if (CharLength(s, len, p) == 2 || !s[p]) return false;
    return strchr(separators, s[p]) != nullptr;
}

inline unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Equality without regard to the case of single-byte letters; double-byte
// characters compare byte for byte.
inline bool EqualNoCase(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *y) {
        if (IsLead(*x) && x[1]) {
            if (x[0] != y[0] || x[1] != y[1]) return false;
            x += 2;
            y += 2;
            continue;
        }
        if (Lower(*x) != Lower(*y)) return false;
        ++x;
        ++y;
    }
    return *x == *y;
}

} // namespace deftext
