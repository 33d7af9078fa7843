#pragma once
// The running state of one film: a stack of up to 32 frames, each a node and
// the state word that node keeps between steps, and the film's variables.
// One step runs the top node; nodes push what they want run and pop
// themselves when done, so a script advances a few nodes at a time.
#include <cstdint>

#include "script/quill/ScriptValue.h"

class OrvelScript;
namespace Movie {
class PSFilm;
}
namespace QuillEventScriptNode {
class ScriptAtom;
class Script;
} // namespace QuillEventScriptNode

namespace QuillScriptStack {

class VariableStack {
public:
    static constexpr int kEntries = 128;
    static constexpr int kUsable = kEntries - 1;

    struct Entry {
        char name[kScriptValueSize];
        ScriptValue value;
    };

    // The new entry's value storage; null after "Variable stack overflow"
    // when 127 are in use, or for a missing name.
    ScriptValue* vs_PushVariable(const char* name);
    // Newest first; null after "...Variable not found".
    ScriptValue* vs_FindVariable(const char* name);
    int vs_Count() const { return count_; }
    // Drops the entries above count (a block's end).
    void vs_SetCount(int count) {
        if (count >= 0 && count <= count_)
            count_ = count;
    }
    const Entry& vs_At(int i) const { return slots_[i].entry; }

private:
    // An entry is made when pushed: every map keeps sixteen films ready, and
    // their 64 KiB of unused variables stay untouched memory.
    union Slot {
        Slot() {}
        Entry entry;
    };
    Slot slots_[kEntries];
    int count_ = 0;
};

class FrameStack {
public:
    static constexpr int kFrames = 32;
    // A block whose state is this ends at its next step (a break).
    static constexpr int32_t kBreakState = 9999;

    struct Frame {
        QuillEventScriptNode::ScriptAtom* node = nullptr;
        int32_t state = 0;
        // The variable count when the node was pushed: a block restores it
        // when it ends. Kept per frame so that every film, and every level
        // of a block called inside itself, has its own.
        int32_t savedVariables = 0;
    };

    void fs_Reset(QuillEventScriptNode::Script* script);
    int fs_Push(QuillEventScriptNode::ScriptAtom* node);
    int fs_Pop();
    int fs_Step(int filmSlot);
    int fs_Break(const char* label);
    // Never null: the variable, or an empty stand-in (emptied each time it
    // is handed out) for a missing one.
    ScriptValue* fs_VariableValue(const char* name);

    int fs_Top() const { return top_; }
    const Frame& fs_Frame(int i) const { return frames_[i]; }
    int32_t& fs_SavedVariables() { return frames_[top_].savedVariables; }
    QuillEventScriptNode::Script* fs_Script() const { return script_; }
    VariableStack& fs_Variables() { return variables_; }

    // For the game's statements: the film, the sleep until a server tick,
    // the two variables a wait for an interrupt fills, the dialog document.
    Movie::PSFilm* fs_Film = nullptr;
    uint32_t fs_WakeUpTick = 0;
    ScriptValue* fs_InterruptValue[2] = {nullptr, nullptr};
    const OrvelScript* fs_TextDocument = nullptr;
    uint8_t fs_Flag = 0;

private:
    Frame frames_[kFrames];
    int top_ = 0;
    VariableStack variables_;
    QuillEventScriptNode::Script* script_ = nullptr;
    ScriptValue fallback_;
};

} // namespace QuillScriptStack
