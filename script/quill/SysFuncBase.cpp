/*
 * Resolves function names of the script language to shared objects through one static table
 * scanned from the top. Binding fills an entry's pointer, and a lookup of an entry still null
 * yields the base object, whose result is the empty value.
 */
#include "script/quill/SysFuncBase.h"

#include <cstring>

namespace QuillEventScriptNode {

bool SysFuncBase::sfb_Calculate(ScriptValue* dest, QuillScriptStack::FrameStack*, ArgumentList*) {
    // Without the clear, dest would keep its earlier text and pass for a result.
    ScriptValueClear(dest);
    return true;
}

SysFuncBase* SysFuncBaseObject() {
    static SysFuncBase base;
    return &base;
}

namespace {
struct QuillSysFuncEntry {
    const char* name;
    SysFuncBase* function;
};

QuillSysFuncEntry* QuillSysFuncTable() {
    // Lookup and binding share this one mutable array. The entry with a null name ends both scans,
    // so it must stay last.
    static QuillSysFuncEntry table[] = {
        {"SquarRoot", nullptr},     {"Distance", nullptr},      {"Random", nullptr},
        {"mobregen", nullptr},      {"doorbuild", nullptr},     {"npcstand", nullptr},
        {"change2mob", nullptr},    {"change2door", nullptr},   {"change2npc", nullptr},
        {"Count", nullptr},         {"RestSec", nullptr},       {"CharClass", nullptr},
        {"CharName", nullptr},      {"DeathNum", nullptr},      {"CircularScatter", nullptr},
        {"RemoveFirst", nullptr},   {"GetObjectList", nullptr}, {"KQResultList", nullptr},
        {"KQTopList", nullptr},     {"DistanceBetween", nullptr}, {"PlayerInArea", nullptr},
        {"Range", nullptr},         {"IsGateUse", nullptr},     {"GetWinnerGuild", nullptr},
        {"GetLoseGuild", nullptr},  {nullptr, nullptr},
    };
    return table;
}
} // namespace

SysFuncBase* SysFuncFind(const char* name) {
    for (QuillSysFuncEntry* e = QuillSysFuncTable(); e->name; ++e)
        if (strcmp(e->name, name) == 0)
            return e->function ? e->function : SysFuncBaseObject();
    return nullptr;
}

bool SysFuncBind(const char* name, SysFuncBase* function) {
    for (QuillSysFuncEntry* e = QuillSysFuncTable(); e->name; ++e)
        if (strcmp(e->name, name) == 0) {
            // Only the pointer is stored, so the object must outlive its use by scripts. Binding
            // again replaces it, and null brings back the base object.
            e->function = function;
            return true;
        }
    return false;
}

} // namespace QuillEventScriptNode
