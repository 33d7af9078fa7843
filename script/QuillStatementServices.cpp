/*
 * Turns script expressions into the objects, numbers and texts that statements work on, and object
 * scans back into script text. An object travels through a script as its handle written as a
 * number, so each object lookup parses the text, cuts it to 16 bits and asks g_OrvelObjectManager.
 * Scans go the other way: ali_Work gathers handles and alol_MakeList writes them as one
 * blank-separated text.
 */
#include "script/QuillStatementServices.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

namespace QuillEventScriptNode {

Movie::Theater* QuillTheater(QuillScriptStack::FrameStack* fs) {
    return fs != nullptr && fs->fs_Film != nullptr ? &fs->fs_Film->fb_Theater : nullptr;
}

// An absent argument counts as an empty value and succeeds, unlike os_Argument, which answers
// false for it.
bool ArgumentList::al_Argument(int n, ScriptValue* out, QuillScriptStack::FrameStack* fs) {
    if (n >= 0 && n < kSlots && arguments[n]) return arguments[n]->sa_Value(out, fs);
    ScriptValueClear(out);
    return true;
}

bool OtherStatement::os_Argument(int i, ScriptValue* out, QuillScriptStack::FrameStack* fs) {
    if (i < 0 || i >= kSlots || !arguments[i]) return false;
    return arguments[i]->sa_Value(out, fs);
}

OrvelObjectClass::OrvelObject* OtherStatement::os_OrvelObject(QuillScriptStack::FrameStack* fs) {
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OtherStatement::sa_Step", 0);
        return nullptr;
    }
    // Only an object in use: a released pool object is no object.
    return g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(storage->text)));
}

// Each getter evaluates into the one value_, so a later getter overwrites what an earlier one
// read.
bool ScriptParameterPaser::Evaluate(int n) {
    if (n >= 0 && n < count_ && arguments_[n] && arguments_[n]->sa_Value(&value_, fs_)) return true;
    char line[320];
    snprintf(line, sizeof line, "%sParameter Index : %d", name_ ? name_ : "", n);
    g_Assert.ac_AssertFail(line, 0);
    return false;
}

// False has two causes: a failed evaluation, which is logged, and a handle with no object in use,
// which is not.
bool ScriptParameterPaser::spp_Object(int n, OrvelObjectClass::OrvelObject** out) {
    if (!Evaluate(n)) return false;
    *out = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(value_.text)));
    return *out != nullptr;
}

bool ScriptParameterPaser::spp_Number(int n, int32_t* out) {
    if (!Evaluate(n)) return false;
    *out = ScriptValueNumber(value_.text);
    return true;
}

// The text points into value_; copy it before calling another getter on this reader.
bool ScriptParameterPaser::spp_Text(int n, const char** out) {
    if (!Evaluate(n)) return false;
    *out = value_.text;
    return true;
}

} // namespace QuillEventScriptNode

void QuillAppendHandleList(ScriptValue* out, const uint16_t* handles, int count) {
    // Whatever out held is dropped first, so the list always starts at the beginning of the text.
    ScriptValueClear(out);
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        char item[8];
        const int n = snprintf(item, sizeof item, "%u ", unsigned(handles[i]));
        // Stops at the first handle that does not fit: at length 236, "1234 " would make 241, so
        // it and all later ones are left out.
        if (length + size_t(n) > AxialListObjectList::kListText) break;
        std::memcpy(out->text + length, item, size_t(n));
        length += size_t(n);
        out->text[length] = 0;
    }
}

bool AxialListObjectList::ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                                   uint32_t) {
    if (count_ >= kEntries) return false;
    const uint8_t kind = met->so_ObjectType();
    // Kinds from 32 up are passed over before the shift, which is undefined for a 32-bit mask at
    // that width.
    if (kind >= 32 || (mask_ & (1u << kind)) == 0) return true;
    handles_[count_] = met->so_OwnHandle();
    distances_[count_] = scanner ? scanner->so_DistanceSquare(met) : 0;
    ++count_;
    // Answers false as soon as the 64th entry is stored; the check at the top keeps a further call
    // from writing past the arrays.
    return count_ < kEntries;
}

void AxialListObjectList::alol_MakeList(ScriptValue* out) const { QuillAppendHandleList(out, handles_, count_); }
