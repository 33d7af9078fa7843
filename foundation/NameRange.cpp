/*
 * Walks a range of names by counting up the digits as text until the name equals the last one.
 * nr_Init must come before nr_Reset, which measures the first name.
 */
#include "foundation/NameRange.h"

#include <cstring>

namespace {

void CopyCut(char* dst, const char* src) {
    std::memset(dst, 0, NameRange::kSize);
    if (src) std::memcpy(dst, src, strnlen(src, NameRange::kSize - 1));
}

} // namespace

void NameRange::nr_Init(const char* first, const char* last) {
    CopyCut(nr_First, first);
    CopyCut(nr_Last, last);
}

void NameRange::nr_Reset() {
    nr_Now[0] = '-';
    nr_Now[1] = 0;
    nr_Started = false;
    nr_LastChar = int32_t(std::strlen(nr_First)) - 1;
}

bool NameRange::nr_Next() {
    if (!nr_Started) {
        std::memcpy(nr_Now, nr_First, kSize);
        nr_Started = true;
        return true;
    }
    if (std::strcmp(nr_Now, nr_Last) == 0) return false;
    // From "Gate009" the last '9' becomes '0' and the loop moves left, where '0' becomes '1':
    // "Gate010".
    for (int32_t i = nr_LastChar; i >= 0; --i) {
        unsigned char c = static_cast<unsigned char>(nr_Now[i]);
        if (c < '9') {
            nr_Now[i] = char(c + 1);
            return true;
        }
        nr_Now[i] = '0';
    }
    return false;
}
