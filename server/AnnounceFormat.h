#pragma once
// Formatting an announcement row. The row's text is a printf-like format from
// the data files, while the arguments are names and messages that players
// chose: the format is read here conversion by conversion and never handed
// to the C library, so a row whose conversions do not match its arguments
// can neither read past them nor write anywhere but the output buffer.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace AnnounceFormat {

struct Arg {
    enum Kind : uint8_t { kText, kNumber };
    Kind kind;
    const char* text;
    int64_t number;

    static Arg Text(const char* t) { return {kText, t != nullptr ? t : "", 0}; }
    static Arg Number(int64_t n) { return {kNumber, nullptr, n}; }
};

// Formats at most formatMax bytes of format (it may lack a terminator) with
// args into out, which holds size bytes and is always terminated; answers
// the length written. Conversions take the arguments in order: %s takes a
// text, %d %i %u %x %X %o %c a number, each with the flags, width and
// precision the row gives (widths and precisions above 255 are not taken).
// A conversion that does not fit the next argument, comes after the last
// one or is of any other kind (%n, %p, %f, '*', ...) is copied as it stands
// and takes nothing. "%%" is a percent sign. The text is cut at a character
// boundary of code page 949 when it does not fit.
size_t af_Format(char* out, size_t size, const char* format, size_t formatMax, std::initializer_list<Arg> args);

// Ends text at the longest prefix of at most maxBytes bytes that does not
// split a double-byte character; answers its length.
size_t af_CutAtCharBoundary(char* text, size_t maxBytes);

} // namespace AnnounceFormat
