#pragma once
// The words Quill statements compare their operands with ("interruptset"
// with "areaentry", "vanish" with "all", "teleport" with "anywhere"): one
// zone-wide value each, read only. A comparison is exact and case-sensitive
// (QuillKeywordValues::qkv_Is); a statement that lower-cases its operand
// first ("interruptset", "suicide", "pause") says so itself.
#include "script/quill/ScriptValue.h"

namespace QuillKeywordValues {

#define QUILL_KEYWORD_VALUES(X)                                                                                   \
    X(all) X(player) X(hour) X(minute) X(sec) X(millisec) X(kingdomquest) X(suc) X(areaentry) X(arealeave)      \
    X(npcclickhandle) X(npcclickindex) X(npcclickany) X(hplow) X(mobeliminate) X(playereliminate)              \
    X(guildeliminate) X(timeout) X(deadhandle) X(deadindex) X(killenemy) X(targetchange) X(playerdead) X(admin) \
    X(hpfull) X(pickupitemindex) X(hpupper) X(logout) X(anywhere) X(handle) X(guild) X(recover) X(noaggro)      \
    X(pk) X(observer) X(guildtournamentstart) X(result) X(beggar) X(headacc) X(bodyacc) X(split) X(mobindex)

#define QUILL_KEYWORD_DECLARE(word) extern const ScriptValue word;
QUILL_KEYWORD_VALUES(QUILL_KEYWORD_DECLARE)
#undef QUILL_KEYWORD_DECLARE

inline constexpr int kCount = 42;

// The operand equals the keyword, byte for byte up to its end.
inline bool qkv_Is(const char* operand, const ScriptValue& keyword) {
    return operand != nullptr && ScriptValueEquals(operand, keyword.text) != 0;
}

// Every keyword value in table order (tests, tools).
const ScriptValue* const* qkv_All();

} // namespace QuillKeywordValues
