#pragma once
// What the monster table needs of the abnormal-state dictionary before it is
// built: the number of states (an index of that value means none) and the
// trie from a state's index name to its index, which the dictionary fills
// when it loads and the monster weapons and group states are bound against.
#include <cstdint>

#include "foundation/BTree.h"

namespace AbnormalStateDictionary {

constexpr uint32_t kAbStateCount = 792;

inline BTree& AbStateNameTrie() {
    static BTree trie;
    return trie;
}

} // namespace AbnormalStateDictionary
