#pragma once
// Game text is bytes in the Korean double-byte code page (949). A byte from
// 0x81 to 0xFE opens a two-byte character; the byte after it belongs to that
// character whatever its value, so a trail byte that happens to equal a
// separator or a letter is never taken for one. Single bytes are kept as they
// are: nothing here converts between code pages.
#include <cstddef>
#include <cstdint>

namespace CodePage949 {

inline bool cp_IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Bytes of the character at p: 2 for a lead byte followed by a non-zero byte,
// else 1 (a lead byte right before the terminator stands alone). 0 at the
// terminator.
inline size_t cp_CharLength(const char* p) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    if (c == 0) return 0;
    if (cp_IsLeadByte(c) && p[1] != 0) return 2;
    return 1;
}

// The character at p as one number (a double-byte character is lead << 8 |
// trail) and its byte count in *length.
inline uint32_t cp_CharCode(const char* p, size_t* length) {
    size_t n = cp_CharLength(p);
    *length = n;
    if (n == 2) return uint32_t(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
    return static_cast<unsigned char>(p[0]);
}

// True when the terminated set holds the character code (sets may hold
// double-byte characters too). A null set holds nothing.
bool cp_SetHas(const char* set, uint32_t code);

// Compares two terminated texts character by character (a double-byte
// character as one value); <0, 0 or >0.
int cp_Compare(const char* a, const char* b);

// Upper-cases the single-byte letters a-z of a terminated text in place;
// double-byte characters are left whole.
void cp_ToUpper(char* text);

} // namespace CodePage949
