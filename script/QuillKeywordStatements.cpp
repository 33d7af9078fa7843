// The keyword statements' table, and the steps of the statements whose
// features come later: until then they finish at once, without effect.
#include "script/QuillKeywordStatements.h"

#include "script/quill/QuillBuiltinFunctions.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/StatementPrototypeTable.h"

namespace QuillEventScriptNode {

#define QUILL_PENDING_STEP(Class) \
    int Class::sa_Step(int, QuillScriptStack::FrameStack* fs, int32_t*) { return fs->fs_Pop(); }
QUILL_PENDING_STEP(OrvelItemDrop)
QUILL_PENDING_STEP(OrvelCostumeCreate)
QUILL_PENDING_STEP(OrvelCostumeTakeOff)
#undef QUILL_PENDING_STEP

} // namespace QuillEventScriptNode

namespace QuillKeywordStatements {

void qks_Build() {
    StatementPrototypeTable& t = g_StatementPrototypeTable;
    QuillBuiltinFunctions_Bind();
    t.spt_Build();
#define QUILL_ADD_STATEMENT(word, Class, target, least, most) \
    t.spt_Add(std::make_unique<QuillEventScriptNode::Class>(word, target, least, most));
    QUILL_KEYWORD_TABLE(QUILL_ADD_STATEMENT)
    QUILL_SCRIPTBASE_TABLE(QUILL_ADD_STATEMENT)
#undef QUILL_ADD_STATEMENT
}

void qks_EnsureTable() {
    if (g_StatementPrototypeTable.spt_Count() < 10 + kKeywordCount) qks_Build();
}

} // namespace QuillKeywordStatements
