// The kingdom-quest dialog documents' loader, part of the quest subsystem.
#include "foundation/CallTrace.h"
#include "foundation/KQScriptManager.h"
#include "server/StartupLoad.h"

// Reads the list of dialog documents and loads each one at startup. A bad list ends in
// startup::Stop, and the code counts on that call not returning, since doc is used right after its
// null check.
void KQScriptManager::kqsm_Load(const char* context) {
    FUNCTION_TRACE("KQScriptManager::kqsm_Load");
    constexpr const char* kExit = "KQScriptManager::kqsm_Load";
    OrvelScript list;
    if (!list.ss_ReadFile("../9Data/Orvel/World/QuillScript.txt"))
        startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Option read error", list.ss_ErrorLine(), kExit);
    const ORTable* table = list.ss_FindTable("DialogFile");
    int column = table ? table->FindColumn(Name5("ScriptName")) : -1;
    int loaded = 0;
    for (uint32_t i = 0; table && i < table->records.size(); ++i) {
        // A missing column or a record too short to reach it counts as kind 0, so it stops as a
        // type error instead of reading past the fields.
        int kind = column < 0 || table->records[i].fieldCount <= column ? 0 : table->Field(i, column).f_Kind();
        if (kind != kORString) startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Type error", kind, kExit);
        if (count_ >= kMaxScripts) startup::Stop("Too many KQ Script", 0, kExit);
        std::string name = startup::TextString(*table, i, column);
        OrvelScript* doc = kqsm_AddScript(name.c_str());
        if (!doc) startup::Stop("Too many KQ Script", 0, kExit);
        doc->ss_Load(context, name.c_str());
        ++loaded;
    }
    // Also catches a missing DialogFile table, which skips the loop altogether.
    if (loaded == 0) startup::Stop("KQScriptManager::kqsm_Load : No Script", 0, kExit);
}
