/*
 * Walks terminated double-byte text one whole character at a time to search a set, compare texts
 * and upper-case letters.
 */
#include "foundation/CodePage949.h"

namespace CodePage949 {

bool cp_SetHas(const char* set, uint32_t code) {
    if (!set) return false;
    size_t n = 0;
    for (const char* p = set; *p; p += n)
        if (cp_CharCode(p, &n) == code) return true;
    return false;
}

int cp_Compare(const char* a, const char* b) {
    for (;;) {
        size_t na = 0, nb = 0;
        uint32_t ca = cp_CharCode(a, &na);
        uint32_t cb = cp_CharCode(b, &nb);
        // The end counts as code 0, so "AB" sorts before "ABC".
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
        a += na;
        b += nb;
    }
}

void cp_ToUpper(char* text) {
    size_t n = 0;
    for (char* p = text; *p; p += n) {
        n = cp_CharLength(p);
        // The length test keeps the trail byte in B0 61 from being changed as the letter 'a'.
        if (n == 1 && *p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    }
}

} // namespace CodePage949
