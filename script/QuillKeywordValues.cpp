/*
 * Defines each keyword as a constant holding its own spelling and lists their addresses in the
 * same order.
 */
#include "script/QuillKeywordValues.h"

namespace QuillKeywordValues {

// Filled before start-up, read only afterwards.
#define QUILL_KEYWORD_DEFINE(word) const ScriptValue word(#word);
QUILL_KEYWORD_VALUES(QUILL_KEYWORD_DEFINE)
#undef QUILL_KEYWORD_DEFINE

const ScriptValue* const* qkv_All() {
#define QUILL_KEYWORD_ADDRESS(word) &QuillKeywordValues::word,
    static const ScriptValue* const everyKeyword[] = {QUILL_KEYWORD_VALUES(QUILL_KEYWORD_ADDRESS)};
#undef QUILL_KEYWORD_ADDRESS
    // Stops the build when a word is added without raising kCount from 42.
    static_assert(sizeof everyKeyword / sizeof everyKeyword[0] == kCount);
    return everyKeyword;
}

} // namespace QuillKeywordValues
