/*
 * Keeps the zone's scenario scripts in memory and hands them out by name. Loading goes from the
 * list file through sbs_ReadNAssert to sbs_Read, which picks the kind of book by the file it finds
 * and lets the book load itself. The name index stores positions in the book vector, so both must
 * grow and be emptied together. A reload works inside the existing book, which keeps its position
 * and address.
 */
#include "script/ScenarioBookShelf.h"

#include <cstdio>

#include "foundation/CallTrace.h"
#include "foundation/OrvelScript.h"
#include "lua/LuaService.h"
#include "script/QuillKeywordStatements.h"
#include "script/quill/QuillEventScriptNode.h"
#include "server/StartupLoad.h"

ScenarioBookShelfClass g_ScenarioBookShelf;

namespace {

// Opening for reading is the whole test; the handle is closed at once and the book opens the file
// again when it loads.
bool ShelfReadable(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

constexpr const char* kShelfList = "../9Data/Orvel/World/QuillScript.txt";

} // namespace

// --- books ---

bool ScenarioBookShelfClass::ScenarioBookPS::sb_Load(const char* name) {
    // Films still playing the old script keep it (shared) to their end.
    script_.reset();
    QuillKeywordStatements::qks_EnsureTable();
    auto script = std::make_shared<QuillEventScriptNode::Script>();
    int line = 0;
    if (!script->s_LoadFile(ScriptPath(name, "ps").c_str(), &line)) {
        g_Assert.ac_AssertFail(name, line);
        return false;
    }
    // The script is stored only after a full parse. On a failure script_ is still null from the
    // reset above, which is how a film start recognises a book it must refuse.
    script_ = std::move(script);
    return true;
}

bool ScenarioBookShelfClass::ScenarioBookPS::sb_LoadText(const char* text, size_t size, int* line) {
    // As in sb_Load, the old script is let go first, so a failed parse leaves the book empty and
    // not on its former text.
    script_.reset();
    QuillKeywordStatements::qks_EnsureTable();
    auto script = std::make_shared<QuillEventScriptNode::Script>();
    if (!script->s_LoadText(text, size, line)) return false;
    script_ = std::move(script);
    return true;
}

ScenarioBookShelfClass::ScenarioBookLua::~ScenarioBookLua() {
    if (scenario_ != nullptr && deleter_ != nullptr) deleter_(scenario_);
}

bool ScenarioBookShelfClass::ScenarioBookLua::sb_Load(const char* name) {
    if (scenario_ == nullptr) {
        scenario_ = lua::service().lss_NewScenario();
        // The deleter comes from the same host as the scenario, because LuaScriptScenario is only
        // a declared type here and cannot be deleted directly.
        deleter_ = lua::service().lss_ScenarioDeleter();
    }
    // Without the Lua host there is nothing to load: the book stays without
    // a scenario and its films end at their first step.
    if (scenario_ == nullptr) return true;
    if (!lua::service().lss_LoadScenario(scenario_, ScriptPath(name, "lua").c_str())) {
        g_Assert.ac_AssertFail("ScenarioBookShelf::ScenarioBookLua::sb_Load : Lua load error", name);
        // At start a broken scenario stops the server; a running zone keeps
        // the state it had.
        if (!loaded_) g_Assert.ac_AssertExit("ScenarioBookShelf::ScenarioBookLua::sb_Load");
        return true;
    }
    // From here on a failing load is only logged and no longer exits.
    loaded_ = true;
    return true;
}

// --- shelf ---

bool ScenarioBookShelfClass::sbs_AddQuillText(const char* name, const char* text, size_t size, int* line) {
    auto book = std::make_unique<ScenarioBookPS>();
    const bool parsed = book->sb_LoadText(text, size, line);
    // The size before the push is the position the book is about to get: with 3 books on the shelf
    // the name is stored with 3. If the index refuses the name, the book is dropped and the shelf
    // is unchanged.
    if (!names_.bt_Insert(name, int32_t(books_.size()))) return false;
    books_.push_back(std::move(book));
    return parsed;
}

std::string ScenarioBookShelfClass::ScriptPath(const std::string& name, const char* extension) {
    // "Gate" with "lua" gives "../9Data/Orvel/LuaScript/Gate.lua"; another extension selects the
    // ScenarioBookShelf folder.
    const char* folder = std::string(extension) == "lua" ? "../9Data/Orvel/LuaScript/" : "../9Data/Orvel/ScenarioBookShelf/";
    return folder + name + "." + extension;
}

void ScenarioBookShelfClass::sbs_LoadScripts() {
    FUNCTION_TRACE("ScenarioBookShelf::sbs_LoadScripts");
    OrvelScript list;
    if (!list.ss_ReadFile(kShelfList))
        startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Option read error", list.ss_ErrorLine(),
                      "ScenarioBookShelf::sbs_LoadScripts");
    const ORTable* table = list.ss_FindTable("QuillScript");
    // A readable list without this table adds no books and does not stop the start.
    if (!table) return;
    int column = table->FindColumn(Name5("ScriptName"));
    for (uint32_t i = 0; i < table->records.size(); ++i) {
        // A missing column or a row too short for it counts as kind 0, so Field is not asked for a
        // cell that does not exist.
        int kind = column < 0 || table->records[i].fieldCount <= column ? 0 : table->Field(i, column).f_Kind();
        if (kind != kORString)
            startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Type error", kind, "ScenarioBookShelf::sbs_LoadScripts");
        sbs_ReadNAssert(startup::TextString(*table, i, column).c_str());
    }
}

bool ScenarioBookShelfClass::sbs_Read(const char* name) {
    FUNCTION_TRACE("ScenarioBookShelf::sbs_Read");
    std::unique_ptr<ScenarioBook> book;
    // The Quill file is looked for first, so it wins when both files exist for a name.
    if (ShelfReadable(ScriptPath(name, "ps"))) {
        book = std::make_unique<ScenarioBookPS>();
    } else if (ShelfReadable(ScriptPath(name, "lua"))) {
        book = std::make_unique<ScenarioBookLua>();
    } else {
        g_Assert.ac_AssertFail("ScenarioBookShelf::sbs_Read : File not found", name);
        return false;
    }
    // A Quill script that does not parse is logged; the start goes on
    // without it.
    book->sb_Load(name);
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
    if (name == nullptr) return nullptr;
    int32_t found = names_.bt_Find(name);
    if (found < 0 || size_t(found) >= books_.size()) return nullptr;
    if (index) *index = found;
    return books_[size_t(found)].get();
}

void ScenarioBookShelfClass::sbsReLoad(const char* name) {
    if (name == nullptr) return;
    const int32_t found = names_.bt_Find(name);
    if (found < 0 || size_t(found) >= books_.size()) return;
    // The kind of book was settled by sbs_Read, so a Quill book reads its "ps" file again even if
    // a "lua" file has appeared since.
    books_[size_t(found)]->sb_Load(name);
}

void ScenarioBookShelfClass::sbs_Clear() {
    // Destroying the books also runs the Lua deleters, so scenario pointers taken from them end
    // here.
    books_.clear();
    names_.bt_Init();
}
