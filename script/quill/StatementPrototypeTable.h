#pragma once
// The statements a script may hold, one prototype node each. Filled once at
// start, before any script is parsed: the ten built-in statements, then the
// game's keyword statements. A statement is parsed by the newest prototype
// that accepts it.
#include <cstdint>
#include <memory>

#include "script/quill/QuillEventScriptNode.h"

class StatementPrototypeTable {
public:
    static constexpr int kPlaces = 128;

    // Takes the prototype; past 128 it is dropped after "Too many statement".
    bool spt_Add(std::unique_ptr<QuillEventScriptNode::StatementBase> prototype);
    // Empties the table and registers the ten built-in statements.
    void spt_Build();
    void spt_Clear();
    int spt_Count() const { return count_; }
    const QuillEventScriptNode::StatementBase* spt_At(int i) const { return i >= 0 && i < count_ ? places_[i].get() : nullptr; }

private:
    std::unique_ptr<QuillEventScriptNode::StatementBase> places_[kPlaces];
    int count_ = 0;
};

extern StatementPrototypeTable g_StatementPrototypeTable;
