/*
 * Walks the text once, one character at a time, testing escapes first, then quotes, then
 * separators and singles. The last two count only outside a quoted run.
 */
#include "foundation/CommandTokenizer.h"

#include "foundation/CodePage949.h"

using CodePage949::cp_CharCode;
using CodePage949::cp_SetHas;

void SplitCommandArguments(const char* text, std::vector<std::string>& out, const char* separators,
                           const char* singles, const char* quotes, const char* escapes) {
    out.clear();
    if (!text) return;
    std::string token;
    bool inQuote = false;
    uint32_t openQuote = 0;
    auto flush = [&] {
        // An empty quoted run leaves no token either, because only collected bytes count.
        if (!token.empty()) {
            out.push_back(token);
            token.clear();
        }
    };

    size_t n = 0;
    for (const char* p = text; *p; p += n) {
        uint32_t c = cp_CharCode(p, &n);
        if (cp_SetHas(escapes, c)) {
            const char* next = p + n;
            size_t m = 0;
            cp_CharCode(next, &m);
            token.append(next, m);  // nothing when the text ends here
            n += m;
            continue;
        }
        if (cp_SetHas(quotes, c)) {
            if (!inQuote) {
                // Opening a quote does not end the token: ab"c d"e gives the one token abc de.
                inQuote = true;
                openQuote = c;
                continue;
            }
            if (c == openQuote) {
                inQuote = false;
                continue;
            }
            token.append(p, n);  // another quote character inside a quote
            continue;
        }
        if (!inQuote && cp_SetHas(separators, c)) {
            flush();
            continue;
        }
        if (!inQuote && cp_SetHas(singles, c)) {
            flush();
            out.emplace_back(p, n);
            continue;
        }
        token.append(p, n);
    }
    // The last token has no separator behind it. A quote still open at the end keeps its text.
    flush();
}
