/*
 * Raw bytes become one line of printable text, and a log line that could not be written goes to
 * standard error instead.
 */
#include "foundation/LogText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string LogEscape(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            // A newline, byte 0x0A, comes out as the four characters \x0A.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string LogEscapeField(const void* field, std::size_t size) {
    const char* text = static_cast<const char*>(field);
    // Without a NUL the whole field is taken, so a full field is never read past its end.
    const void* end = std::memchr(text, 0, size);
    return LogEscape(std::string_view(text, end ? static_cast<const char*>(end) - text : size));
}

void ReportUnopenedLog(const char* path, const char* line) {
    // Saved first, because the string work below may change errno.
    const int cause = errno;
    std::string text = line ? line : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::fprintf(stderr, "cannot open log %s (%s): %s\n", path ? path : "", std::strerror(cause), text.c_str());
    std::fflush(stderr);
}
