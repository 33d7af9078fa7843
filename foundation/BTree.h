#pragma once
// The name trie: one level per byte, so a lookup costs one step per
// character however many names are stored. A node keeps its first few
// children in a short list and takes a table of 256 once it has more, so a
// table of thousands of names costs kilobytes, not megabytes. Case-sensitive
// and encoding-blind: callers upper-case where their table wants it.
#include <cstddef>
#include <cstdint>
#include <type_traits>

class BTree {
public:
    BTree() = default;
    ~BTree() { bt_Free(); }
    BTree(const BTree&) = delete;
    BTree& operator=(const BTree&) = delete;

    // No name ends here, no child (frees what was stored below).
    void bt_Init();
    // Stores value under a zero-terminated name (the empty name in the root);
    // false when a node cannot be allocated (nodes made before stay).
    bool bt_Insert(const char* name, int32_t value);
    bool bt_Store(const char* name, int32_t value) { return bt_Insert(name, value); }
    // The value under name; -1 when it was never stored.
    int32_t bt_Find(const char* name) const;
    // The same lookup over at most maxLen bytes, for names that fill their
    // field without a terminator.
    int32_t bt_FindBounded(const char* name, size_t maxLen) const;
    // Lookup by a fixed-size name record; never reads past the record.
    template <class NameRecord>
    int32_t bt_FindName(const NameRecord& record) const {
        static_assert(std::is_trivially_copyable_v<NameRecord>, "a name record is plain bytes");
        return bt_FindBounded(reinterpret_cast<const char*>(&record), sizeof(NameRecord));
    }
    // Frees every node below this one; the node itself stays with its owner.
    void bt_Free();

    int32_t bt_Value() const { return value_; }

private:
    static constexpr int kListed = 6;
    const BTree* Child(unsigned char byte) const;
    // The child's slot, made empty when missing; null when no memory.
    BTree** Slot(unsigned char byte);

    int32_t value_ = -1;
    uint8_t listed_ = 0;
    uint8_t keys_[kListed] = {};
    BTree* list_[kListed] = {};
    // Every child by its byte, once more than kListed (then the list is empty).
    BTree** table_ = nullptr;
};
