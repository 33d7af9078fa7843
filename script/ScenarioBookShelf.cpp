#include "script/ScenarioBookShelf.h"

#include <cstdio>

#include "foundation/CallTrace.h"
#include "foundation/OrvelScript.h"
#include "server/StartupLoad.h"

ScenarioBookShelfClass g_ScenarioBookShelf;

std::string ScenarioBookShelfClass::ScriptPath(const std::string& name, const char* extension) {
    const char* folder = std::string(extension) == "lua" ? "../9Data/Orvel/LuaScript/" : "../9Data/Orvel/ScenarioBookShelf/";
    return folder + name + "." + extension;
}

namespace {

bool Readable(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

constexpr const char* kList = "../9Data/Orvel/World/QuillScript.txt";

} // namespace

void ScenarioBookShelfClass::sbs_LoadScripts() {
    FUNCTION_TRACE("ScenarioBookShelf::sbs_LoadScripts");
    OrvelScript list;
    if (!list.ss_ReadFile(kList))
        startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Option read error", list.ss_ErrorLine(),
                      "ScenarioBookShelf::sbs_LoadScripts");
    const ORTable* table = list.ss_FindTable("QuillScript");
    if (!table) return;
    int column = table->FindColumn(Name5("ScriptName"));
    for (uint32_t i = 0; i < table->records.size(); ++i) {
        int kind = column < 0 || table->records[i].fieldCount <= column ? 0 : table->Field(i, column).f_Kind();
        if (kind != kORString)
            startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Type error", kind, "ScenarioBookShelf::sbs_LoadScripts");
        sbs_ReadNAssert(startup::TextString(*table, i, column).c_str());
    }
}

bool ScenarioBookShelfClass::sbs_Read(const char* name) {
    std::string path = ScriptPath(name, "ps");
    uint8_t type = 1;
    if (!Readable(path)) {
        path = ScriptPath(name, "lua");
        type = 2;
        if (!Readable(path)) {
            g_Assert.ac_AssertFail("ScenarioBookShelf::sbs_Read : File not found", name);
            return false;
        }
    }
    if (!names_.bt_Insert(name, int32_t(books_.size()))) return false;
    books_.push_back(std::make_unique<ScenarioBook>(type, path));
    return true;
}

void ScenarioBookShelfClass::sbs_ReadNAssert(const char* name) {
    if (!sbs_Read(name))
        startup::Stop("ScenarioBookShelf::sbs_ReadNAssert : Script Load Error", name, "ScenarioBookShelf::sbs_ReadNAssert");
}

const ScenarioBookShelfClass::ScenarioBook* ScenarioBookShelfClass::sbs_GetScenarioBook(const char* name,
                                                                                   int32_t* index) const {
    int32_t found = names_.bt_Find(name);
    if (found < 0 || size_t(found) >= books_.size()) return nullptr;
    if (index) *index = found;
    return books_[size_t(found)].get();
}

void ScenarioBookShelfClass::sbs_Clear() {
    books_.clear();
    names_.bt_Init();
}
