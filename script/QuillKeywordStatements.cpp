// The keyword statements' table.
#include "script/QuillKeywordStatements.h"

#include "script/quill/QuillBuiltinFunctions.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/StatementPrototypeTable.h"

namespace QuillKeywordStatements {

void qks_Build() {
    StatementPrototypeTable& t = g_StatementPrototypeTable;
    QuillBuiltinFunctions_Bind();
    t.spt_Build();
#define QUILL_ADD_STATEMENT(word, Class, target, least, most) \
    t.spt_Add(std::make_unique<QuillEventScriptNode::Class>(word, target, least, most));
    // Each row expands to one spt_Add, so row order is registration order; swapping these two
    // lines would put the nine ScriptBase statements ahead of the 84 others.
    QUILL_KEYWORD_TABLE(QUILL_ADD_STATEMENT)
    QUILL_SCRIPTBASE_TABLE(QUILL_ADD_STATEMENT)
#undef QUILL_ADD_STATEMENT
}

void qks_EnsureTable() {
    // A table that counts fewer than 10 + 93 = 103 statements is built.
    if (g_StatementPrototypeTable.spt_Count() < 10 + kKeywordCount) qks_Build();
}

} // namespace QuillKeywordStatements
