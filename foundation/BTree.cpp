#include "foundation/BTree.h"

#include <new>

void BTree::bt_Init() {
    bt_Free();
    value_ = -1;
}

bool BTree::bt_Insert(const char* name, int32_t value) {
    if (name == nullptr)
        return false;
    BTree* node = this;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        BTree*& child = node->children_[*p];
        if (child == nullptr) {
            child = new (std::nothrow) BTree;
            if (child == nullptr)
                return false;
        }
        node = child;
    }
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
        node = node->children_[p[i]];
        if (node == nullptr)
            return -1;
    }
    return node->value_;
}

void BTree::bt_Free() {
    for (BTree*& child : children_) {
        if (child != nullptr) {
            child->bt_Free();
            delete child;
            child = nullptr;
        }
    }
}
