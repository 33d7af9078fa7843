// Evaluation and the steps of the built-in statements. A step answers 1 to
// go on and 0 to end the film; a node finishes by popping its own frame.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/RandomTable.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/SysFuncBase.h"

namespace QuillEventScriptNode {

using QuillScriptStack::FrameStack;

bool Number::sa_Value(ScriptValue* out, FrameStack*) {
    ScriptValueCopy(out, text.text);
    return true;
}

bool String::sa_Value(ScriptValue* out, FrameStack*) {
    ScriptValueCopy(out, text.text);
    return true;
}

bool Id::sa_Value(ScriptValue* out, FrameStack* fs) {
    ScriptValueCopy(out, fs->fs_VariableValue(text.text)->text);
    return true;
}

bool Identify::sa_Value(ScriptValue* out, FrameStack* fs) {
    if (express)
        return express->sa_Value(out, fs);
    if (id)
        return id->sa_Value(out, fs);
    return false;
}

// A plain id gives its own text; an expression is evaluated to a variable's name, and that
// variable's value becomes the name. The pointer may lead into work, so work must outlive its use.
const char* Identify::id_Name(FrameStack* fs, ScriptValue* work) {
    if (id)
        return id->text.text;
    if (!express || !express->sa_Value(work, fs))
        return nullptr;
    ScriptValueCopy(work, fs->fs_VariableValue(work->text)->text);
    return work->text;
}

ScriptValue* Identify::id_Storage(FrameStack* fs) {
    if (id)
        return fs->fs_VariableValue(id->text.text);
    ScriptValue name;
    if (!express || !express->sa_Value(&name, fs))
        return nullptr;
    return fs->fs_VariableValue(name.text);
}

bool SystemFunction::sa_Value(ScriptValue* out, FrameStack* fs) {
    return function->sfb_Calculate(out, fs, &arguments);
}

bool Term::sa_Value(ScriptValue* out, FrameStack* fs) {
    // One more lookup: if nested yields hp, the result is the value of the variable hp. If nested
    // fails, the null name gives an empty value and the term still succeeds.
    if (nested) {
        ScriptValue name;
        const char* n = nested->sa_Value(&name, fs) ? name.text : nullptr;
        ScriptValueCopy(out, fs->fs_VariableValue(n)->text);
        return true;
    }
    if (sub)
        return sub->sa_Value(out, fs);
    return false;
}

bool Express::sa_Value(ScriptValue* out, FrameStack* fs) {
    if (!term.sa_Value(out, fs))
        return false;
    if (!rest)
        return true;
    // The rest counts with whatever it left, even when its own division failed.
    ScriptValue right;
    rest->sa_Value(&right, fs);
    // The right side is finished first, so where rest is itself a chain, 10 - 3 - 2 becomes 10 -
    // (3 - 2) = 9. A zero divisor answers false and leaves the term's value in out.
    return ScriptValueCalculate(op.code, out, right);
}

bool Condition::sa_Value(ScriptValue* out, FrameStack* fs) {
    ScriptValue l, r;
    bool ok = left.sa_Value(&l, fs);
    ok = right.sa_Value(&r, fs) && ok;
    ScriptValueClear(out);
    ScriptValueAppendNumber(out, ScriptValueCompare(op.code, l, r));
    return ok;
}

// The second step comes after main has popped; fs_Pop on the bottom frame then answers 0, which
// ends the film.
int Script::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state != 0)
        return fs->fs_Pop();
    Block* main = s_FindBlock("main");
    if (main == nullptr)
        return 0;
    *state = 1;
    return fs->fs_Push(main);
}

// The state is the index of the next statement: with three statements, 0 to 2 push one each and 3
// ends the block. A break sets kBreakState, which lies past the end of a block of up to 9999
// statements.
int Block::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state == 0)
        fs->fs_SavedVariables() = fs->fs_Variables().vs_Count();
    if (*state >= 0 && size_t(*state) < statements.size()) {
        Statement* next = statements[size_t(*state)].get();
        ++*state;
        return fs->fs_Push(next);
    }
    // Must precede the pop, since fs_SavedVariables reads the top frame. It also drops the
    // variables of inner blocks that a break unwound.
    fs->fs_Variables().vs_SetCount(fs->fs_SavedVariables());
    return fs->fs_Pop();
}

bool Block::sa_IsNamed(const char* label) { return label == nullptr || strcmp(b_Name(), label) == 0; }

int Statement::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state != 0 || !statement)
        return fs->fs_Pop();
    *state = 1;
    return fs->fs_Push(statement.get());
}

int StateAssignment::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr)
        return 0;
    // Through a work value, so that the expression reads the target's old value.
    ScriptValue v;
    if (!value.sa_Value(&v, fs))
        return 0;
    ScriptValueCopy(storage, v.text);
    return fs->fs_Pop();
}

int StateVarDeclear::sa_Step(int, FrameStack* fs, int32_t*) {
    for (int i = 0; i < count; ++i) {
        ScriptValue work;
        // The entry exists before its value is computed, so an initial value that reads the same
        // name finds the new entry. The variables outlast this statement's frame, until the
        // enclosing block ends.
        ScriptValue* storage = fs->fs_Variables().vs_PushVariable(names[i]->id_Name(fs, &work));
        if (storage == nullptr || !values[i]->sa_Value(storage, fs))
            return 0;
    }
    return fs->fs_Pop();
}

// Pushes body again each time it ends; the frame goes only when fs_Break unwinds past it or the
// film ends.
int StateInfinite::sa_Step(int, FrameStack* fs, int32_t*) { return fs->fs_Push(&body); }

int StateWhile::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue v;
    condition.sa_Value(&v, fs);
    if (ScriptValueTrue(v))
        return fs->fs_Push(&body);
    return fs->fs_Pop();
}

int StateIf::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state != 0)
        return fs->fs_Pop();
    *state = 1;
    ScriptValue v;
    condition.sa_Value(&v, fs);
    ScriptAtom* next = ScriptValueTrue(v) ? static_cast<ScriptAtom*>(thenNode.get()) : elseNode.get();
    if (next == nullptr)
        return fs->fs_Pop();
    return fs->fs_Push(next);
}

// The called block shares the variable stack, so it can read and change its caller's variables by
// name.
int StateCall::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state != 0)
        return fs->fs_Pop();
    *state = 1;
    ScriptValue name;
    callee.sa_Value(&name, fs);
    Script* script = fs->fs_Script();
    Block* b = script ? script->s_FindBlock(name.text) : nullptr;
    if (b == nullptr && fallback) {
        fallback->sa_Value(&name, fs);
        b = script ? script->s_FindBlock(name.text) : nullptr;
    }
    if (b == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::StateCall::sa_Step : not exist default routine", name.text);
        return 0;
    }
    return fs->fs_Push(b);
}

int StatePrint::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue discarded;
    // Only what the evaluation does on its way, such as a system function's work, has an effect.
    express.sa_Value(&discarded, fs);
    return fs->fs_Pop();
}

int StatePermillage::sa_Step(int, FrameStack* fs, int32_t*) {
    // Unlike an assignment, a target whose name cannot be computed is passed over and the film
    // goes on.
    if (ScriptValue* storage = target.id_Storage(fs)) {
        ScriptValueClear(storage);
        ScriptValueAppendNumber(storage, int32_t(g_RandomTable.wr.wr_Random(1000)));
    }
    return fs->fs_Pop();
}

int StateBreak::sa_Step(int, FrameStack* fs, int32_t*) {
    if (!label)
        return fs->fs_Break(nullptr);
    ScriptValue v;
    label->sa_Value(&v, fs);
    return fs->fs_Break(v.text);
}

} // namespace QuillEventScriptNode
