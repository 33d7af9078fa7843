/*
 * Expands a printf-like format by walking it once, copying plain text and matching each conversion
 * it parses against the next typed argument. Text and numbers both go through Output, which stops
 * at the buffer's limit and finally cuts the result at a character boundary. Numbers do reach
 * snprintf, but with a format rebuilt from checked parts and one value of the matching type.
 */
#include "server/AnnounceFormat.h"

#include <cstdio>
#include <cstring>

#include "foundation/CodePage949.h"

namespace AnnounceFormat {
namespace {

constexpr uint32_t kMaxField = 255;
constexpr int kMaxFlags = 8;

// The output so far; the first byte that did not fit is kept so that the
// final cut knows whether the last lead byte lost its trail byte.
class Output {
public:
    // One byte is reserved for the terminator, so size must be at least 1; af_Format returns early
    // for 0.
    Output(char* out, size_t size) : out_(out), limit_(size - 1) {}

    void Put(const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (len_ < limit_) {
                out_[len_++] = p[i];
            } else {
                // Only the first byte that misses is remembered, since it alone can be the trail
                // byte of the last stored one.
                if (!truncated_) {
                    truncated_ = true;
                    next_ = p[i];
                }
                return;
            }
        }
    }
    void Pad(size_t n) {
        for (size_t i = 0; i < n; ++i) Put(" ", 1);
    }
    // A buffer filled exactly to its limit is not yet full in this sense; a further byte must have
    // been refused.
    bool Full() const { return truncated_; }

    // Walks from the start because a byte seen alone cannot be told apart as lead or trail. With a
    // limit of 4, "abc" and a double-byte character store the lead byte at index 3 and keep the
    // trail in next_; 3 + 2 exceeds 4, so the text ends at 3.
    size_t Finish() {
        size_t end = 0;
        while (end < len_) {
            unsigned char c = static_cast<unsigned char>(out_[end]);
            char following = end + 1 < len_ ? out_[end + 1] : (truncated_ ? next_ : '\0');
            size_t n = CodePage949::cp_IsLeadByte(c) && following != 0 ? 2 : 1;
            if (end + n > len_) break;
            end += n;
        }
        out_[end] = '\0';
        return end;
    }

private:
    char* out_;
    size_t limit_;
    size_t len_ = 0;
    bool truncated_ = false;
    char next_ = 0;
};

struct Conversion {
    char flags[kMaxFlags + 1] = {};
    int flagCount = 0;
    int width = -1;
    int precision = -1;
    char conversion = 0;
    size_t end = 0;  // index after the conversion character
};

// Reads one conversion starting at the '%' at i; false when it is not one
// this formatter takes (the caller then copies it as text).
bool ParseConversion(const char* f, size_t max, size_t i, Conversion* conv) {
    size_t j = i + 1;
    auto at = [&](size_t k) -> char { return k < max ? f[k] : '\0'; };
    // strchr also finds the terminator of its own set, so the end of the format needs the second
    // test.
    while (std::strchr("-+ #0", at(j)) != nullptr && at(j) != '\0') {
        if (conv->flagCount == kMaxFlags) return false;
        conv->flags[conv->flagCount++] = at(j++);
    }
    auto number = [&](int* out) {
        // No digits is not an error: the field keeps the value it had.
        if (at(j) < '0' || at(j) > '9') return true;
        uint32_t v = 0;
        while (at(j) >= '0' && at(j) <= '9') {
            v = v * 10 + uint32_t(at(j++) - '0');
            // Checked after each digit, so v cannot overflow however many digits follow.
            if (v > kMaxField) return false;
        }
        *out = int(v);
        return true;
    };
    if (!number(&conv->width)) return false;
    if (at(j) == '.') {
        ++j;
        // A point without digits means precision 0, so "%.s" writes no text.
        conv->precision = 0;
        if (!number(&conv->precision)) return false;
    }
    // Length modifiers change nothing here: every number is formatted wide.
    if (at(j) == 'I' && at(j + 1) == '6' && at(j + 2) == '4') {
        j += 3;
    } else {
        for (int k = 0; k < 2 && (at(j) == 'h' || at(j) == 'l'); ++k) ++j;
    }
    char c = at(j);
    if (c == '\0' || std::strchr("diuxXocs", c) == nullptr) return false;
    conv->conversion = c;
    conv->end = j + 1;
    return true;
}

void PutText(Output& out, const Conversion& conv, const char* text) {
    size_t n = std::strlen(text);
    if (conv.precision >= 0 && size_t(conv.precision) < n) n = size_t(conv.precision);
    bool left = std::memchr(conv.flags, '-', size_t(conv.flagCount)) != nullptr;
    // Width 10 with a three-byte text gives 7 spaces; a text longer than the width is not
    // shortened. Padding is spaces even with the '0' flag.
    size_t pad = conv.width > 0 && size_t(conv.width) > n ? size_t(conv.width) - n : 0;
    if (!left) out.Pad(pad);
    out.Put(text, n);
    if (left) out.Pad(pad);
}

void PutNumber(Output& out, const Conversion& conv, int64_t value) {
    // The format built here holds only what ParseConversion accepted.
    char format[32];
    int k = 0;
    format[k++] = '%';
    for (int i = 0; i < conv.flagCount; ++i) format[k++] = conv.flags[i];
    if (conv.width >= 0) k += snprintf(format + k, sizeof format - size_t(k), "%d", conv.width);
    if (conv.precision >= 0) k += snprintf(format + k, sizeof format - size_t(k), ".%d", conv.precision);
    char piece[2 * kMaxField + 32];
    int n;
    switch (conv.conversion) {
    case 'd':
    case 'i':
        snprintf(format + k, sizeof format - size_t(k), "lld");
        n = snprintf(piece, sizeof piece, format, static_cast<long long>(value));
        break;
    case 'c':
        snprintf(format + k, sizeof format - size_t(k), "c");
        n = snprintf(piece, sizeof piece, format, int(static_cast<unsigned char>(value)));
        break;
    default: {
        // Unsigned conversions read the value as the 32-bit word it was.
        unsigned long long u = value < 0 && value >= INT32_MIN ? static_cast<unsigned long long>(uint32_t(value))
                                                                : static_cast<unsigned long long>(value);
        snprintf(format + k, sizeof format - size_t(k), "ll%c", conv.conversion);
        n = snprintf(piece, sizeof piece, format, u);
        break;
    }
    }
    // snprintf answers the length it wanted, which is capped here to what piece can hold; 0 or an
    // error adds nothing.
    if (n > 0) out.Put(piece, size_t(n) < sizeof piece ? size_t(n) : sizeof piece - 1);
}

} // namespace

size_t af_Format(char* out, size_t size, const char* format, size_t formatMax, std::initializer_list<Arg> args) {
    if (out == nullptr || size == 0) return 0;
    Output o(out, size);
    const Arg* next = args.begin();
    size_t i = 0;
    while (format != nullptr && i < formatMax && format[i] != '\0' && !o.Full()) {
        unsigned char c = static_cast<unsigned char>(format[i]);
        // A double-byte character is copied whole: its trail byte may be '%'.
        if (CodePage949::cp_IsLeadByte(c) && i + 1 < formatMax && format[i + 1] != '\0') {
            o.Put(format + i, 2);
            i += 2;
            continue;
        }
        if (c != '%') {
            o.Put(format + i, 1);
            ++i;
            continue;
        }
        if (i + 1 < formatMax && format[i + 1] == '%') {
            o.Put("%", 1);
            i += 2;
            continue;
        }
        Conversion conv;
        bool taken = false;
        if (ParseConversion(format, formatMax, i, &conv) && next != args.end()) {
            bool wantsText = conv.conversion == 's';
            // A kind mismatch leaves both the argument and the position alone. With a number next,
            // "%s %d" copies "%s" as text and then gives that number to %d.
            if (wantsText == (next->kind == Arg::kText)) {
                if (wantsText)
                    PutText(o, conv, next->text);
                else
                    PutNumber(o, conv, next->number);
                ++next;
                i = conv.end;
                taken = true;
            }
        }
        if (!taken) {
            o.Put("%", 1);
            // Only the '%' is consumed, so the rest of the refused conversion is read again as
            // ordinary text.
            ++i;
        }
    }
    return o.Finish();
}

size_t af_CutAtCharBoundary(char* text, size_t maxBytes) {
    if (text == nullptr) return 0;
    size_t end = 0;
    for (;;) {
        size_t n = CodePage949::cp_CharLength(text + end);
        // With maxBytes 254, a double-byte character starting at 253 would end at 255, so the text
        // is cut to 253 bytes.
        if (n == 0 || end + n > maxBytes) break;
        end += n;
    }
    text[end] = '\0';
    return end;
}

} // namespace AnnounceFormat
