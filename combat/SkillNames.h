#pragma once
// The global skill-name dictionary: a skill's index name to a 32-bit value
// whose low 16 bits are its ID and whose next 8 bits its kind (0 active,
// 1 passive); -1 for an unknown name. The skill tables fill it when they
// load; the monster weapons and the item effects are bound against it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/BTree.h"

namespace SkillDataBoxNames {

constexpr int kActive = 0;
constexpr int kPassive = 1;
constexpr size_t kNameWidth = 32;

inline BTree& SkillNameTrie() {
    static BTree trie;
    return trie;
}

inline int32_t Encode(uint16_t id, int kind) { return int32_t(uint32_t(id) | uint32_t(kind & 0xFF) << 16); }
inline uint16_t IDOf(int32_t value) { return uint16_t(value & 0xFFFF); }
inline int KindOf(int32_t value) { return (value >> 16) & 0xFF; }

// A name field of a table row, read over at most its width.
inline int32_t FindField(const char* field, size_t width = kNameWidth) {
    return SkillNameTrie().bt_FindBounded(field, width);
}
// Enters a name field (terminated or filling its width); false when the
// trie cannot grow.
inline bool EnterField(const char* field, uint16_t id, int kind, size_t width = kNameWidth) {
    char name[kNameWidth + 1] = {};
    std::memcpy(name, field, width < kNameWidth ? width : kNameWidth);
    return SkillNameTrie().bt_Insert(name, Encode(id, kind));
}

} // namespace SkillDataBoxNames
