/*
 * Loads forbidden words from a table and tests names against them. Words are upper-cased once at
 * load and each name in a local copy, so the comparisons themselves can be exact. A word's mode
 * picks between equality and a search that moves by whole characters.
 */
#include "foundation/BadNameFilter.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/CodePage949.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataReader.h"

BadNameFilter g_BadNameFilter;

namespace {

// Whether word occurs in text starting at a character boundary of text (a
// match may not begin on the trail byte of a double-byte character).
bool ContainsAtBoundary(const char* text, const char* word) {
    size_t n = strlen(word);
    // In the bytes B0 41 42 the tries start at B0 and at 42, so the word "AB" (41 42) is not found
    // there.
    for (const char* p = text;; p += CodePage949::cp_CharLength(p)) {
        if (strncmp(p, word, n) == 0) return true;
        if (*p == 0) return false;
    }
}

} // namespace

bool BadNameFilter::bnf_Load(const char* path) {
    FUNCTION_TRACE("BadNameFilter::bnf_Load");
    words_.clear();
    CDataReader reader;
    if (!reader.dr_LoadAndCheck(path, kTableCode, kRowSize)) return false;
    uint32_t count = reader.dr_GetRecordCount();
    if (count == 0) return false;
    words_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* row = reader.dr_GetRecord(i);
        if (!row) break;
        // Zeroed so that the copied bytes end in a terminator, which cp_ToUpper needs; this holds
        // while n is at most kWordBytes.
        Word word{};
        size_t n = DataBoxField::Length(row, BadNameFilterField::kWord, BadNameFilterField::kWordWidth);
        std::memcpy(word.text, DataBoxField::Text(row, BadNameFilterField::kWord), n);
        CodePage949::cp_ToUpper(word.text);
        word.mode = DataBoxField::U32(row, BadNameFilterField::kMode);
        words_.push_back(word);
    }
    return true;
}

bool BadNameFilter::bnf_IsBadName(const char* name, size_t nameBytes) const {
    if (!name) return false;
    // Looks at one byte more than the limit at most: a result of 128 is enough to know the name is
    // too long.
    size_t length = strnlen(name, nameBytes < kMaxNameBytes + 1 ? nameBytes : kMaxNameBytes + 1);
    if (length > kMaxNameBytes) return true;
    char upper[kMaxNameBytes + 1];
    std::memcpy(upper, name, length);
    upper[length] = 0;
    CodePage949::cp_ToUpper(upper);
    for (const Word& word : words_) {
        if (word.mode == kAnywhere) {
            if (ContainsAtBoundary(upper, word.text)) return true;
        } else if (word.mode == kWholeName) {
            if (strcmp(upper, word.text) == 0) return true;
        }
    }
    return false;
}
