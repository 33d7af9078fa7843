/*
 * Runs one film as a stack of nodes instead of by recursion, so a script can halt after a step and
 * go on later. fs_Reset comes first and puts the script in frame 0; fs_Step then hands the top
 * node its own state word. Pushes, pops and breaks move the top, while variables are searched
 * across all blocks on the stack.
 */
#include "script/quill/QuillScriptStack.h"

#include <cstring>
#include <new>

#include "foundation/AssertClass.h"
#include "script/quill/QuillEventScriptNode.h"

namespace QuillScriptStack {

ScriptValue* VariableStack::vs_PushVariable(const char* name) {
    if (count_ >= kUsable) {
        if (name)
            g_Assert.ac_AssertFail("Variable stack overflow", name);
        else
            g_Assert.ac_AssertFail("Variable stack overflow", 1);
        return nullptr;
    }
    if (name == nullptr)
        return nullptr;
    // Slot's constructor makes no Entry, so one is built in place here; an entry dropped by
    // vs_SetCount is simply built over.
    Entry& e = *new (&slots_[count_++].entry) Entry;
    size_t n = strnlen(name, kScriptValueMaxLength);
    memcpy(e.name, name, n);
    e.name[n] = 0;
    return &e.value;
}

ScriptValue* VariableStack::vs_FindVariable(const char* name) {
    if (name != nullptr)
        for (int i = count_ - 1; i >= 0; --i)
            if (strcmp(slots_[i].entry.name, name) == 0)
                return &slots_[i].entry.value;
    g_Assert.ac_AssertFail("QuillScriptStack::VariableStack::vs_FindVariable : Variable not found", name ? name : "");
    return nullptr;
}

void FrameStack::fs_Reset(QuillEventScriptNode::Script* script) {
    top_ = 0;
    frames_[0] = Frame{script, 0, 0};
    variables_.vs_SetCount(0);
    script_ = script;
    fs_InterruptValue[0] = fs_InterruptValue[1] = nullptr;
    fs_TextDocument = nullptr;
}

// A full stack answers 0, which ends the film; this also bounds blocks that call themselves.
int FrameStack::fs_Push(QuillEventScriptNode::ScriptAtom* node) {
    if (top_ >= kFrames - 1)
        return 0;
    ++top_;
    frames_[top_] = Frame{node, 0, variables_.vs_Count()};
    return 1;
}

int FrameStack::fs_Pop() {
    if (top_ == 0)
        return 0;
    --top_;
    return 1;
}

int FrameStack::fs_Step(int filmSlot) {
    // Stays valid while the step pushes or pops, because frames_ is a fixed array.
    Frame& f = frames_[top_];
    if (f.node == nullptr)
        return 0;
    return f.node->sa_Step(filmSlot, this, &f.state);
}

// Variables are left for the matched block to drop when it ends. With no match the unwinding stops
// at frame 0 and answers 0.
int FrameStack::fs_Break(const char* label) {
    if (frames_[top_].node == nullptr || !frames_[top_].node->sa_IsNamed(label)) {
        for (;;) {
            if (top_ == 0)
                return 0;
            --top_;
            if (frames_[top_].node && frames_[top_].node->sa_IsNamed(label))
                break;
        }
    }
    frames_[top_].state = kBreakState;
    return 1;
}

ScriptValue* FrameStack::fs_VariableValue(const char* name) {
    if (name == nullptr)
        g_Assert.ac_AssertFail("Null variable", 1);
    else if (ScriptValue* v = variables_.vs_FindVariable(name))
        return v;
    // Missing names share this one value, so a second miss empties what was written through the
    // first.
    ScriptValueClear(&fallback_);
    return &fallback_;
}

} // namespace QuillScriptStack
