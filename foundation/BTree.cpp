/*
 * Walks and grows a trie keyed by raw bytes. Insertion follows or creates one slot per byte
 * through Slot and sets the value on the last node; lookup takes the same path through Child and
 * creates nothing. A node's children are all in its list or all in its table, so both helpers ask
 * the table first.
 */
#include "foundation/BTree.h"

#include <new>

void BTree::bt_Init() {
    // bt_Free leaves this node's own value_ alone, so it is reset separately.
    bt_Free();
    value_ = -1;
}

const BTree* BTree::Child(unsigned char byte) const {
    if (table_ != nullptr)
        return table_[byte];
    for (int i = 0; i < listed_; ++i)
        if (keys_[i] == byte)
            return list_[i];
    return nullptr;
}

BTree** BTree::Slot(unsigned char byte) {
    if (table_ != nullptr)
        return &table_[byte];
    for (int i = 0; i < listed_; ++i)
        if (keys_[i] == byte)
            return &list_[i];
    if (listed_ < kListed) {
        keys_[listed_] = byte;
        list_[listed_] = nullptr;
        return &list_[listed_++];
    }
    // Reached by the seventh distinct byte, as kListed is 6. If the allocation fails, the list is
    // still intact and lookups go on working.
    BTree** table = new (std::nothrow) BTree*[256]();
    if (table == nullptr)
        return nullptr;
    // The children move to the table; clearing listed_ afterwards keeps bt_Free from deleting them
    // twice.
    for (int i = 0; i < listed_; ++i) {
        table[keys_[i]] = list_[i];
        list_[i] = nullptr;
    }
    listed_ = 0;
    table_ = table;
    return &table_[byte];
}

bool BTree::bt_Insert(const char* name, int32_t value) {
    if (name == nullptr)
        return false;
    BTree* node = this;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        BTree** slot = node->Slot(*p);
        if (slot == nullptr)
            return false;
        if (*slot == nullptr) {
            *slot = new (std::nothrow) BTree;
            if (*slot == nullptr)
                return false;
        }
        node = *slot;
    }
    // Storing a name again overwrites its value.
    node->value_ = value;
    return true;
}

int32_t BTree::bt_Find(const char* name) const {
    return name == nullptr ? -1 : bt_FindBounded(name, SIZE_MAX);
}

int32_t BTree::bt_FindBounded(const char* name, size_t maxLen) const {
    if (name == nullptr)
        return -1;
    const BTree* node = this;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    for (size_t i = 0; i < maxLen && p[i]; ++i) {
        node = node->Child(p[i]);
        if (node == nullptr)
            return -1;
    }
    // With only "abc" stored, "ab" ends on a node still holding -1, the same answer as for an
    // unknown name.
    return node->value_;
}

void BTree::bt_Free() {
    if (table_ != nullptr) {
        for (int b = 0; b < 256; ++b) {
            if (table_[b] != nullptr) {
                table_[b]->bt_Free();
                delete table_[b];
            }
        }
        delete[] table_;
        table_ = nullptr;
    }
    for (int i = 0; i < listed_; ++i) {
        if (list_[i] != nullptr) {
            list_[i]->bt_Free();
            delete list_[i];
            list_[i] = nullptr;
        }
    }
    listed_ = 0;
}
