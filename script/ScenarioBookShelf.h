#pragma once
// The scenario scripts of the zone, listed in table "QuillScript" of
// "World/QuillScript.txt": a Quill script ("ScenarioBookShelf/<name>.ps") or
// a Lua script ("LuaScript/<name>.lua"), found by name. A Quill book is
// parsed when it is read; one that fails to parse is kept without a script
// (its films end at once). A Lua book records its file for the Lua host.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BTree.h"

namespace QuillEventScriptNode {
class Script;
}

// The shelf (g_ScenarioBookShelf); the world reaches it through the
// script subsystem's service.
class ScenarioBookShelfClass {
public:
    class ScenarioBook {
    public:
        ScenarioBook(uint8_t type, std::string path);
        ~ScenarioBook();
        // 1 Quill, 2 Lua.
        uint8_t sb_ScriptType() const { return type_; }
        const std::string& sb_Path() const { return path_; }
        // Parses the Quill file; false (no script kept) when it fails, with
        // the line the parser reached.
        bool sb_Load(int* line);
        // Parses a Quill script from memory instead of the file.
        bool sb_LoadText(const char* text, size_t size, int* line);
        // The parsed Quill script; null for a Lua book or a failed parse.
        QuillEventScriptNode::Script* sb_QuillScript() const { return script_.get(); }

    private:
        uint8_t type_;
        std::string path_;
        std::unique_ptr<QuillEventScriptNode::Script> script_;
    };

    // The file of a scenario name and an extension.
    static std::string ScriptPath(const std::string& name, const char* extension);

    // Every scenario of the list; an unreadable list, a name that is not a
    // text or a scenario without file stops the server.
    void sbs_LoadScripts();
    // One scenario onto the shelf; false (and a log line) without file.
    bool sbs_Read(const char* name);
    // A Quill book parsed from memory (tools and tests); false when it does
    // not parse (the book is kept without a script, as from a file).
    bool sbs_AddQuillText(const char* name, const char* text, size_t size, int* line);
    // sbs_Read, stopping the server when it fails.
    void sbs_ReadNAssert(const char* name);
    // The book of that name and its index; null (index untouched) when unknown.
    const ScenarioBook* sbs_GetScenarioBook(const char* name, int32_t* index = nullptr) const;
    size_t sbs_Count() const { return books_.size(); }
    void sbs_Clear();

private:
    std::vector<std::unique_ptr<ScenarioBook>> books_;
    BTree names_;
};

extern ScenarioBookShelfClass g_ScenarioBookShelf;
