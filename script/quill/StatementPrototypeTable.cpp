/*
 * Holds the statement prototypes in registration order, filling places_ from index 0 and using
 * count_ as both the size and the next free place. A build empties the table first, so repeating
 * it also drops statements added after the built-in ones.
 */
#include "script/quill/StatementPrototypeTable.h"

#include "foundation/AssertClass.h"

namespace QuillSptNodes = QuillEventScriptNode;

StatementPrototypeTable g_StatementPrototypeTable;

bool StatementPrototypeTable::spt_Add(std::unique_ptr<QuillSptNodes::StatementBase> prototype) {
    if (!prototype)
        return false;
    if (count_ >= kPlaces) {
        g_Assert.ac_AssertFail("Too many statement", 1);
        return false;
    }
    places_[count_++] = std::move(prototype);
    return true;
}

void StatementPrototypeTable::spt_Clear() {
    // Setting count_ to 0 alone would keep the old nodes alive until their places were reused.
    for (int i = 0; i < count_; ++i)
        places_[i].reset();
    count_ = 0;
}

void StatementPrototypeTable::spt_Build() {
    spt_Clear();
    // Order matters: newer prototypes take precedence, so this one at place 0 is the last resort.
    spt_Add(std::make_unique<QuillSptNodes::StateAssignment>());
    spt_Add(std::make_unique<QuillSptNodes::Block>());
    spt_Add(std::make_unique<QuillSptNodes::StateVarDeclear>());
    spt_Add(std::make_unique<QuillSptNodes::StateInfinite>());
    spt_Add(std::make_unique<QuillSptNodes::StateWhile>());
    spt_Add(std::make_unique<QuillSptNodes::StateIf>());
    spt_Add(std::make_unique<QuillSptNodes::StateCall>());
    spt_Add(std::make_unique<QuillSptNodes::StatePrint>());
    spt_Add(std::make_unique<QuillSptNodes::StatePermillage>());
    spt_Add(std::make_unique<QuillSptNodes::StateBreak>());
}
