#pragma once
// A small growable text. The buffer grows in steps of 48 bytes and is always
// zero-filled when taken; text is code page 949 bytes.
#include <cstdint>

class String {
public:
    static constexpr int32_t kStep = 48;

    String();
    String(const char* text);
    String(const String& other);
    virtual ~String();

    String& operator=(const char* text);
    String& operator=(const String& other);

    // Upper-cases single-byte letters; double-byte characters stay whole.
    void str_MakeUpper();

    const char* str_Text() const { return str_Buffer; }
    int32_t str_Length() const { return str_Len; }
    int32_t str_Capacity() const { return str_Cap; }

    // Same text, compared character by character.
    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }

private:
    char* str_Buffer;
    int32_t str_Cap;
    int32_t str_Len;
};
