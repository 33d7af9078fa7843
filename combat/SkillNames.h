#pragma once
// What the monster table needs of the skill data before it is built: the trie
// from a skill's index name to its 16-bit index, which the skill tables fill
// when they load and the monster weapons are bound against.
#include "foundation/BTree.h"

namespace SkillDataBoxNames {

inline BTree& SkillNameTrie() {
    static BTree trie;
    return trie;
}

} // namespace SkillDataBoxNames
