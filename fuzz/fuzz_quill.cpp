// Event scripts are data files: any bytes must load or fail without reading
// out of bounds or exhausting the stack, and what loads must run a bounded
// number of steps safely.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/AssertClass.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/StatementPrototypeTable.h"

namespace {
constexpr int kQuillFuzzSteps = 20000;

bool QuillFuzzSetUp() {
    g_Assert.ac_SetEnabled(false);
    g_StatementPrototypeTable.spt_Build();
    // Keyword statements as the game registers them: with and without a
    // target, counted and uncounted.
    g_StatementPrototypeTable.spt_Add(
        std::make_unique<QuillEventScriptNode::OtherStatement>("kw", false, 1, 3));
    g_StatementPrototypeTable.spt_Add(
        std::make_unique<QuillEventScriptNode::OtherStatement>("kwt", true, 0, 0));
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = QuillFuzzSetUp();
    (void)ready;
    QuillEventScriptNode::Script script;
    int line = 1;
    if (!script.s_LoadText(reinterpret_cast<const char*>(data), size, &line))
        return 0;
    static auto* stack = new QuillScriptStack::FrameStack;
    stack->fs_Reset(&script);
    if (ScriptValue* flag = stack->fs_Variables().vs_PushVariable("InitFlag"))
        ScriptValueCopy(flag, "3");
    for (int i = 0; i < kQuillFuzzSteps && stack->fs_Step(0) != 0; ++i) {
    }
    return 0;
}
