#pragma once
// The parsed form of an event script: every construct is a node that parses
// itself (sa_Load), runs one step on a film's frame stack (sa_Step) and
// evaluates (sa_Value). Statements are recognised by asking the prototype
// table, newest first, which one accepts the next tokens. A tree owns its
// nodes; a node that fails to parse frees all it built.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "script/quill/QuillTokenReader.h"
#include "script/quill/ScriptValue.h"

namespace QuillScriptStack {
class FrameStack;
}
namespace OrvelObjectClass {
class OrvelObject;
}

namespace QuillEventScriptNode {

class ScriptAtom {
public:
    virtual ~ScriptAtom() = default;
    virtual bool sa_Load(QuillTokenReader* tr) = 0;
    // 1: the film goes on; 0: it ends.
    virtual int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state);
    // False when there is no value; out holds what the evaluation left.
    virtual bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs);
    // Does this node answer to a break's label (none: any block)?
    virtual bool sa_IsNamed(const char* label);
    // For traces: the node's class.
    virtual const char* sa_KindName() const = 0;
};

class StatementBase : public ScriptAtom {
public:
    // A fresh, empty node of the object's own class, built as this one was.
    virtual std::unique_ptr<StatementBase> sb_New() const = 0;
};

class Express;
class Block;
class SysFuncBase;

class Id : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "Id"; }
    ScriptValue text;
};

class Number : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "Number"; }
    ScriptValue text;
};

class String : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "String"; }
    ScriptValue text;
};

// An identifier, or '#' express (the name held in a value).
class Identify : public ScriptAtom {
public:
    Identify();
    ~Identify() override;
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "Identify"; }
    // The name this identify declares: the identifier; for the '#' form the
    // value of the variable the expression names. Null when it fails.
    const char* id_Name(QuillScriptStack::FrameStack* fs, ScriptValue* work);
    // The variable written through it; null when the '#' expression fails.
    ScriptValue* id_Storage(QuillScriptStack::FrameStack* fs);

    std::unique_ptr<Id> id;
    std::unique_ptr<Express> express;
};

class ArgumentList : public ScriptAtom {
public:
    static constexpr int kSlots = 10;
    ArgumentList();
    ~ArgumentList() override;
    bool sa_Load(QuillTokenReader* tr) override;
    const char* sa_KindName() const override { return "ArgumentList"; }
    // Argument n evaluated into out; an absent one (or n past the slots)
    // empties out and counts as present.
    bool al_Argument(int n, ScriptValue* out, QuillScriptStack::FrameStack* fs);
    std::unique_ptr<Express> arguments[kSlots];
};

class SystemFunction : public ScriptAtom {
public:
    SystemFunction();
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "SystemFunction"; }
    ArgumentList arguments;
    SysFuncBase* function;
};

class Term : public ScriptAtom {
public:
    Term();
    ~Term() override;
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "Term"; }
    // '#' term: the nested term's value names a variable.
    std::unique_ptr<Term> nested;
    std::unique_ptr<ScriptAtom> sub;
};

class CalculateOperator : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    const char* sa_KindName() const override { return "CalculateOperator"; }
    ScriptValue text;
    int32_t code = kScriptCalculateNone;
};

class CompareOperator : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    const char* sa_KindName() const override { return "CompareOperator"; }
    ScriptValue text;
    int32_t code = 0;
};

// term [operator express]: no precedence, grouped from the right.
class Express : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "Express"; }
    Term term;
    CalculateOperator op;
    std::unique_ptr<Express> rest;
};

class Condition : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    bool sa_Value(ScriptValue* out, QuillScriptStack::FrameStack* fs) override;
    const char* sa_KindName() const override { return "Condition"; }
    Express left;
    CompareOperator op;
    Express right;
};

class BlockName : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    const char* sa_KindName() const override { return "BlockName"; }
    Id name;
};

// The wrapper a block lists around each concrete statement.
class Statement : public ScriptAtom {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "Statement"; }
    std::unique_ptr<StatementBase> statement;
};

class Block : public StatementBase {
public:
    Block();
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    bool sa_IsNamed(const char* label) override;
    const char* sa_KindName() const override { return "Block"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<Block>(); }
    const char* b_Name() const { return name.name.text.text; }

    BlockName name;
    // The saved variable count lives in the block's frame, not here: one
    // tree runs in several films, and a block called inside itself keeps one
    // count per level.
    std::vector<std::unique_ptr<Statement>> statements;
};

class Script : public ScriptAtom {
public:
    Script();
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "Script"; }

    // Parses a file; line holds the line the reader reached (1 when the
    // file cannot be opened). A failed load keeps no blocks.
    bool s_LoadFile(const char* path, int* line);
    bool s_LoadText(const char* data, size_t size, int* line);
    // The first block of that name in the file, or null.
    Block* s_FindBlock(const char* name) const;
    // The reader's error text of the last load ("" when none).
    const char* s_ErrorText() const { return error_.text; }

    std::vector<std::unique_ptr<Block>> blocks;

private:
    bool LoadFrom(QuillTokenReader* tr);
    ScriptValue error_;
};

class StateAssignment : public StatementBase {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StateAssignment"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StateAssignment>(); }
    Identify target;
    Express value;
};

class StateVarDeclear : public StatementBase {
public:
    static constexpr int kPairs = 64;
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StateVarDeclear"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StateVarDeclear>(); }
    std::unique_ptr<Identify> names[kPairs];
    std::unique_ptr<Express> values[kPairs];
    int count = 0;
};

class StateInfinite : public StatementBase {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StateInfinite"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StateInfinite>(); }
    Block body;
};

class StateWhile : public StatementBase {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StateWhile"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StateWhile>(); }
    Condition condition;
    Block body;
};

class StateIf : public StatementBase {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StateIf"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StateIf>(); }
    Condition condition;
    std::unique_ptr<Block> thenNode;
    // A StateIf (else if) or a Block.
    std::unique_ptr<StatementBase> elseNode;
};

class StateCall : public StatementBase {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StateCall"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StateCall>(); }
    Express callee;
    std::unique_ptr<Express> fallback;
};

// keyword express "."
class StatementBaseExpress : public StatementBase {
public:
    explicit StatementBaseExpress(const char* keyword);
    bool sa_Load(QuillTokenReader* tr) override;
    char keyword[32];
    Express express;
};

class StatePrint : public StatementBaseExpress {
public:
    StatePrint() : StatementBaseExpress("print") {}
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StatePrint"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StatePrint>(); }
};

class StatePermillage : public StatementBase {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StatePermillage"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StatePermillage>(); }
    Identify target;
};

class StateBreak : public StatementBase {
public:
    bool sa_Load(QuillTokenReader* tr) override;
    int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;
    const char* sa_KindName() const override { return "StateBreak"; }
    std::unique_ptr<StatementBase> sb_New() const override { return std::make_unique<StateBreak>(); }
    std::unique_ptr<Express> label;
};

// A game keyword statement: keyword [target] argument ... "." with a count
// check. The keyword classes derive from it and give sb_New and sa_Step.
class OtherStatement : public StatementBase {
public:
    static constexpr int kSlots = 32;
    OtherStatement(const char* keyword, bool hasTarget, int32_t minimum, int32_t maximum);
    bool sa_Load(QuillTokenReader* tr) override;
    const char* sa_KindName() const override { return keyword; }
    std::unique_ptr<StatementBase> sb_New() const override {
        return std::make_unique<OtherStatement>(keyword, hasTarget != 0, minimum, maximum);
    }
    int os_ArgumentCount() const;
    // Argument i evaluated into out; false for an empty slot or a failed
    // evaluation (a missing argument).
    bool os_Argument(int i, ScriptValue* out, QuillScriptStack::FrameStack* fs);
    // The object whose handle the target variable holds, when it is in use;
    // null otherwise (after "...OtherStatement::sa_Step" without storage).
    OrvelObjectClass::OrvelObject* os_OrvelObject(QuillScriptStack::FrameStack* fs);
    // Places the new object (its handle) at the point the arguments give
    // (mob name, x, y, direction, door value, one more), with a look taken
    // from an object (or none); false when it was not placed, after which
    // the object has been given back.
    bool os_ObjectRegen(QuillScriptStack::FrameStack* fs, OrvelObjectClass::OrvelObject* object, uint16_t handle,
                        OrvelObjectClass::OrvelObject* look);
    // Places the new object where the target's object stands (argument 0:
    // mob name); false when not placed (the caller gives it back).
    bool os_ObjectChange(QuillScriptStack::FrameStack* fs, OrvelObjectClass::OrvelObject* object, uint16_t handle);

    char keyword[32];
    Identify target;
    std::unique_ptr<Express> arguments[kSlots];
    int32_t minimum;
    int32_t maximum;
    int16_t hasTarget;
};

} // namespace QuillEventScriptNode
