#include "script/ScenarioBookShelf.h"

#include <cstdio>

#include "foundation/CallTrace.h"
#include "foundation/OrvelScript.h"
#include "script/QuillKeywordStatements.h"
#include "script/quill/QuillEventScriptNode.h"
#include "server/StartupLoad.h"

ScenarioBookShelfClass g_ScenarioBookShelf;

ScenarioBookShelfClass::ScenarioBook::ScenarioBook(uint8_t type, std::string path) : type_(type), path_(std::move(path)) {}
ScenarioBookShelfClass::ScenarioBook::~ScenarioBook() = default;

bool ScenarioBookShelfClass::ScenarioBook::sb_Load(int* line) {
    script_.reset();
    if (type_ != 1) return true;
    QuillKeywordStatements::qks_EnsureTable();
    auto script = std::make_unique<QuillEventScriptNode::Script>();
    if (!script->s_LoadFile(path_.c_str(), line)) return false;
    script_ = std::move(script);
    return true;
}

bool ScenarioBookShelfClass::ScenarioBook::sb_LoadText(const char* text, size_t size, int* line) {
    script_.reset();
    QuillKeywordStatements::qks_EnsureTable();
    auto script = std::make_unique<QuillEventScriptNode::Script>();
    if (!script->s_LoadText(text, size, line)) return false;
    script_ = std::move(script);
    return true;
}

bool ScenarioBookShelfClass::sbs_AddQuillText(const char* name, const char* text, size_t size, int* line) {
    auto book = std::make_unique<ScenarioBook>(1, std::string());
    const bool parsed = book->sb_LoadText(text, size, line);
    if (!names_.bt_Insert(name, int32_t(books_.size()))) return false;
    books_.push_back(std::move(book));
    return parsed;
}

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
    auto book = std::make_unique<ScenarioBook>(type, path);
    // A script that does not parse is logged with the line reached; the
    // start goes on without it.
    int line = 0;
    if (!book->sb_Load(&line)) g_Assert.ac_AssertFail(name, line);
    if (!names_.bt_Insert(name, int32_t(books_.size()))) return false;
    books_.push_back(std::move(book));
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
