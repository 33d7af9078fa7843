/*
 * Does arithmetic and comparison on script values, which are text in a fixed buffer. A number is
 * the run of digits at the end of the text; arithmetic cuts that run from the left value, computes
 * it and appends the result, so text in front of it survives. ScriptValueCalculate and
 * ScriptValueCompare pick the operation by code for the expression nodes. Text that does not fit
 * is cut off without notice.
 */
#include "script/quill/ScriptValue.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"

ScriptValue::ScriptValue(const char* s) { ScriptValueCopy(this, s); }

ScriptValue::ScriptValue(const ScriptValue& other) { ScriptValueCopy(this, other.text); }

ScriptValue& ScriptValue::operator=(const ScriptValue& other) {
    if (this != &other)
        ScriptValueCopy(this, other.text);
    return *this;
}

size_t ScriptValueLength(const ScriptValue& v) { return strnlen(v.text, kScriptValueMaxLength); }

void ScriptValueClear(ScriptValue* v) { v->text[0] = 0; }

void ScriptValueCopy(ScriptValue* v, const char* text) {
    if (text == nullptr) {
        v->text[0] = 0;
        return;
    }
    size_t n = strnlen(text, kScriptValueMaxLength);
    // The source may be this value's own text (or a part of it).
    memmove(v->text, text, n);
    v->text[n] = 0;
}

void ScriptValueAppend(ScriptValue* v, const char* text) {
    if (text == nullptr)
        return;
    size_t have = ScriptValueLength(*v);
    size_t room = kScriptValueMaxLength - have;
    // Measured before the move, since the move overwrites a terminator that text may share with v.
    size_t n = strnlen(text, room);
    memmove(v->text + have, text, n);
    v->text[have + n] = 0;
}

void ScriptValueAppendNumber(ScriptValue* v, int32_t n) {
    // Room for the longest case, -2147483648, which takes 11 characters and the terminator.
    char digits[16];
    snprintf(digits, sizeof digits, "%d", n);
    ScriptValueAppend(v, digits);
}

void ScriptValueLower(ScriptValue* v) {
    for (char* p = v->text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = char(*p - 'A' + 'a');
}

bool ScriptValueUnquote(ScriptValue* v) {
    size_t n = ScriptValueLength(*v);
    // At least two characters, so that a lone quote is not taken for both ends.
    if (n < 2 || v->text[0] != '"' || v->text[n - 1] != '"')
        return false;
    memmove(v->text, v->text + 1, n - 2);
    v->text[n - 2] = 0;
    return true;
}

namespace {
// Where the trailing run of digits starts, and its number.
uint32_t QuillTrailingNumber(const char* text, size_t length, size_t* digitsAt) {
    uint32_t sum = 0, power = 1;
    size_t i = length;
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') {
        --i;
        sum += uint32_t(text[i] - '0') * power;
        power *= 10u;
    }
    *digitsAt = i;
    return sum;
}
} // namespace

int32_t ScriptValueNumber(ScriptValue* v, bool cut) {
    size_t at;
    uint32_t n = QuillTrailingNumber(v->text, ScriptValueLength(*v), &at);
    if (cut)
        v->text[at] = 0;
    return int32_t(n);
}

int32_t ScriptValueNumber(const char* text) {
    size_t at;
    return int32_t(QuillTrailingNumber(text, strnlen(text, kScriptValueMaxLength), &at));
}

int ScriptValueEquals(const char* a, const char* b) { return strcmp(a, b) == 0 ? 1 : 0; }

// Text without digits at its end, empty text included, counts as false; a1 is true.
bool ScriptValueTrue(const ScriptValue& v) { return ScriptValueNumber(v.text) != 0; }

// Sum, difference and product wrap modulo 2^32 and print signed.
void ScriptValueAdd(ScriptValue* left, const ScriptValue& right) {
    // The cut comes before right is read, so right must be a separate value. For item9 and 3 the
    // text shrinks to item and ends as item12.
    uint32_t n = uint32_t(ScriptValueNumber(left, true));
    uint32_t m = uint32_t(ScriptValueNumber(right.text));
    ScriptValueAppendNumber(left, int32_t(n + m));
}

void ScriptValueSubtract(ScriptValue* left, const ScriptValue& right) {
    uint32_t n = uint32_t(ScriptValueNumber(left, true));
    uint32_t m = uint32_t(ScriptValueNumber(right.text));
    ScriptValueAppendNumber(left, int32_t(n - m));
}

void ScriptValueMultiply(ScriptValue* left, const ScriptValue& right) {
    uint32_t n = uint32_t(ScriptValueNumber(left, true));
    uint32_t m = uint32_t(ScriptValueNumber(right.text));
    ScriptValueAppendNumber(left, int32_t(n * m));
}

// Both checks come before the cut, so a refused division leaves left whole. The quotient is
// rounded towards zero: 7 / 2 gives 3.
bool ScriptValueDivide(ScriptValue* left, const ScriptValue& right) {
    if (right.empty())
        return false;
    int32_t m = ScriptValueNumber(right.text);
    if (m == 0)
        return false;
    int32_t n = ScriptValueNumber(left, true);
    // In 64 bits, so -2^31 / -1 gives 2^31, which wraps back to -2^31.
    int64_t q = int64_t(n) / int64_t(m);
    ScriptValueAppendNumber(left, int32_t(uint32_t(uint64_t(q))));
    return true;
}

// Joins the whole texts without regard to digits: a1 and 2 give a12, where ScriptValueAdd gives
// a3.
void ScriptValueConcat(ScriptValue* left, const ScriptValue& right) {
    if (left == &right) {
        ScriptValue copy(right);
        ScriptValueAppend(left, copy.text);
        return;
    }
    ScriptValueAppend(left, right.text);
}

bool ScriptValueCalculate(int32_t code, ScriptValue* left, const ScriptValue& right) {
    switch (code) {
    case kScriptCalculateAdd: ScriptValueAdd(left, right); return true;
    case kScriptCalculateSubtract: ScriptValueSubtract(left, right); return true;
    case kScriptCalculateMultiply: ScriptValueMultiply(left, right); return true;
    case kScriptCalculateDivide: return ScriptValueDivide(left, right);
    case kScriptCalculateConcat: ScriptValueConcat(left, right); return true;
    default: return false;
    }
}

// The number codes look only at trailing digits, so a5 equals b5 there, while kScriptCompareSame
// wants identical text.
int32_t ScriptValueCompare(int32_t code, const ScriptValue& left, const ScriptValue& right) {
    int32_t n = ScriptValueNumber(left.text);
    int32_t m = ScriptValueNumber(right.text);
    switch (code) {
    case kScriptCompareEqual: return n == m;
    case kScriptCompareNotEqual: return n != m;
    case kScriptCompareLess: return n < m;
    case kScriptCompareGreater: return n > m;
    case kScriptCompareLessEqual: return n <= m;
    case kScriptCompareGreaterEqual: return n >= m;
    case kScriptCompareSame: return ScriptValueEquals(left.text, right.text);
    case kScriptCompareOrder: {
        const unsigned char* a = reinterpret_cast<const unsigned char*>(left.text);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(right.text);
        for (;; ++a, ++b) {
            // Both answers are nonzero, so ScriptValueTrue takes either order as true and only
            // equal texts as false.
            if (*a != *b)
                return *a > *b ? 1 : 65535;
            if (*a == 0)
                return 0;
        }
    }
    default: return 0;
    }
}

// The answer is reversed: 1 means that the condition failed and was reported.
int ScriptArgumentCheck(bool condition, const char* message, const char* text) {
    if (condition)
        return 0;
    if (text)
        g_Assert.ac_AssertFail(message, text);
    else
        g_Assert.ac_AssertFail(message, 1);
    return 1;
}
