/*
 * Keeps a zero-terminated text in an owned heap buffer. Both converting constructors first take an
 * empty buffer, then go through the const char* assignment, the one place where the buffer grows.
 */
#include "foundation/String.h"

#include <cstring>

#include "foundation/CodePage949.h"

String::String() : str_Buffer(new char[kStep]()), str_Cap(kStep), str_Len(0) {}

String::String(const char* text) : String() { *this = text; }

String::String(const String& other) : String() { *this = other.str_Buffer; }

String::~String() { delete[] str_Buffer; }

String& String::operator=(const char* text) {
    if (!text) text = "";
    size_t need = std::strlen(text) + 1;
    if (size_t(str_Cap) < need) {
        // Capacity stays a multiple of 48: a 50-character text needs 51 bytes, so 48 becomes 96.
        size_t cap = size_t(str_Cap);
        while (cap < need) cap += kStep;
        // Self-assignment of a longer text cannot happen here: our own text
        // always fits our own buffer.
        delete[] str_Buffer;
        str_Buffer = new char[cap]();
        str_Cap = int32_t(cap);
    }
    // memmove, because text may point into this same buffer.
    std::memmove(str_Buffer, text, need);
    str_Len = int32_t(strnlen(str_Buffer, size_t(str_Cap)));
    return *this;
}

String& String::operator=(const String& other) {
    if (this != &other) *this = other.str_Buffer;
    return *this;
}

void String::str_MakeUpper() { CodePage949::cp_ToUpper(str_Buffer); }

bool String::operator==(const String& other) const {
    return CodePage949::cp_Compare(str_Buffer, other.str_Buffer) == 0;
}
