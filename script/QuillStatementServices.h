#pragma once
// What the keyword statements and built-in functions share: the running
// film's theater, reading a statement's arguments as objects, numbers and
// texts, and the map scans that collect objects for a script.
#include <cstdint>

#include "script/quill/ScriptValue.h"
#include "world/AxialListIterator.h"

namespace QuillScriptStack {
class FrameStack;
}
namespace Movie {
class Theater;
}
namespace OrvelObjectClass {
class OrvelObject;
}

namespace QuillEventScriptNode {

class ArgumentList;
class Express;

// The theater of the film the frame stack runs; null outside a film.
Movie::Theater* QuillTheater(QuillScriptStack::FrameStack* fs);

// A statement's argument reader for one step. Each getter evaluates
// argument n; a failed evaluation writes '<statement name>Parameter Index :
// <n>' to the failure log and answers false.
class ScriptParameterPaser {
public:
    ScriptParameterPaser(Express* const* arguments, int count, QuillScriptStack::FrameStack* fs, const char* name)
        : arguments_(arguments), count_(count), fs_(fs), name_(name) {}

    // The object in use under the argument's handle.
    bool spp_Object(int n, OrvelObjectClass::OrvelObject** out);
    bool spp_Number(int n, int32_t* out);
    bool spp_Text(int n, const char** out);
    const ScriptValue& spp_Value() const { return value_; }

private:
    bool Evaluate(int n);

    Express* const* arguments_;
    int count_;
    QuillScriptStack::FrameStack* fs_;
    const char* name_;
    ScriptValue value_;
};

} // namespace QuillEventScriptNode

// Collects up to 64 objects of the kinds in a mask (bit 1 << kind) with
// their squared distance from the scanning object.
class AxialListObjectList : public AxialListIterator {
public:
    static constexpr int kEntries = 64;
    static constexpr size_t kListText = 240;

    explicit AxialListObjectList(uint32_t kindMask) : mask_(kindMask) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    // The handles in collection order, each followed by a blank, while the
    // text holds at most 240 characters.
    void alol_MakeList(ScriptValue* out) const;
    int alol_Count() const { return count_; }
    uint16_t alol_Handle(int i) const { return handles_[i]; }

private:
    uint32_t mask_;
    uint16_t handles_[kEntries] = {};
    uint32_t distances_[kEntries] = {};
    int count_ = 0;
};

// Appends handles, each followed by a blank, while the text holds at most
// 240 characters.
void QuillAppendHandleList(ScriptValue* out, const uint16_t* handles, int count);

// A monster's death by its own hand (the script's "suicide"): it takes
// damage equal to its HP from itself, and the players around it are shown
// the hit (9/60). Nothing for an object already dead.
class AxialListMobSuicide {
public:
    static void alms_SelfKill(OrvelObjectClass::OrvelObject* object);
};

// What the built-in functions breed through: an object by handle, and a new
// object placed at a point or in another object's place, its arguments
// read from a function's argument list. A placing that fails gives the new
// object back.
class ScriptMobBreeder {
public:
    // The object in use under the handle; null after "...NO Object".
    static OrvelObjectClass::OrvelObject* smb_OrvelObject(uint16_t handle);
    // Arguments: monster index name, x, y, direction.
    static bool smb_ObjectRegen(QuillScriptStack::FrameStack* fs, OrvelObjectClass::OrvelObject* object,
                                uint16_t handle, QuillEventScriptNode::ArgumentList* arguments);
    // Arguments: the handle of the object whose place it takes, monster index name.
    static bool smb_ObjectChange(QuillScriptStack::FrameStack* fs, OrvelObjectClass::OrvelObject* object,
                                 uint16_t handle, QuillEventScriptNode::ArgumentList* arguments);
};
