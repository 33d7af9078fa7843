#pragma once
// The one data type of the event-script language: a 256-byte text. Numbers,
// truth values, handles and lists are all such texts; arithmetic reads the
// number out of a value's trailing digits and writes decimal text back.
// Every operation keeps the text terminated and cuts it at 255 characters.
#include <cstddef>
#include <cstdint>

constexpr size_t kScriptValueSize = 256;
constexpr size_t kScriptValueMaxLength = kScriptValueSize - 1;

struct ScriptValue {
    ScriptValue() { text[0] = 0; }
    explicit ScriptValue(const char* s);
    ScriptValue(const ScriptValue& other);
    ScriptValue& operator=(const ScriptValue& other);

    const char* c_str() const { return text; }
    bool empty() const { return text[0] == 0; }

    char text[kScriptValueSize];
};
static_assert(sizeof(ScriptValue) == kScriptValueSize);

// The operator codes the parser stores.
enum ScriptCompareCode : int32_t {
    kScriptCompareEqual = 1,        // ==
    kScriptCompareNotEqual = 2,     // !=
    kScriptCompareLess = 3,         // <
    kScriptCompareGreater = 4,      // >
    kScriptCompareLessEqual = 5,    // <=
    kScriptCompareGreaterEqual = 6, // >=
    kScriptCompareSame = 7,         // ===
    kScriptCompareOrder = 8,        // =!=
};
enum ScriptCalculateCode : int32_t {
    kScriptCalculateNone = 0,
    kScriptCalculateAdd = 9,
    kScriptCalculateSubtract = 10,
    kScriptCalculateMultiply = 11,
    kScriptCalculateDivide = 12,
    kScriptCalculateConcat = 13,
};

void ScriptValueClear(ScriptValue* v);
void ScriptValueCopy(ScriptValue* v, const char* text);
void ScriptValueAppend(ScriptValue* v, const char* text);
void ScriptValueAppendNumber(ScriptValue* v, int32_t n);
void ScriptValueLower(ScriptValue* v);
// Strips a pair of enclosing double quotes; false when there is none.
bool ScriptValueUnquote(ScriptValue* v);
// The number of the trailing decimal digits (wrapping modulo 2^32); with cut
// set the value keeps only its prefix.
int32_t ScriptValueNumber(ScriptValue* v, bool cut);
int32_t ScriptValueNumber(const char* text);
size_t ScriptValueLength(const ScriptValue& v);
int ScriptValueEquals(const char* a, const char* b);
bool ScriptValueTrue(const ScriptValue& v);

void ScriptValueAdd(ScriptValue* left, const ScriptValue& right);
void ScriptValueSubtract(ScriptValue* left, const ScriptValue& right);
void ScriptValueMultiply(ScriptValue* left, const ScriptValue& right);
// False (left unchanged) for an empty right value or a zero divisor.
bool ScriptValueDivide(ScriptValue* left, const ScriptValue& right);
void ScriptValueConcat(ScriptValue* left, const ScriptValue& right);
// One of the five operations by its code (9 to 13); false when a division
// fails or the code is not an operation.
bool ScriptValueCalculate(int32_t code, ScriptValue* left, const ScriptValue& right);
// The outcome of a comparison by its code (1 to 8): 1 or 0, and for =!= the
// order of the first differing byte (1 greater, 65535 smaller).
int32_t ScriptValueCompare(int32_t code, const ScriptValue& left, const ScriptValue& right);

// 0 when the condition holds; otherwise the message goes to the failure log
// with the text as detail (1 without a text) and the answer is 1.
int ScriptArgumentCheck(bool condition, const char* message, const char* text = nullptr);
