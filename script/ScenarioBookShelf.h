#pragma once
// The scenario scripts of the zone, listed in table "QuillScript" of
// "World/QuillScript.txt": a Quill script ("ScenarioBookShelf/<name>.ps") or
// a Lua script ("LuaScript/<name>.lua"), found by name. A Quill book is
// parsed when it is read; one that fails to parse is kept without a script
// (its films do not start). A Lua book holds a LuaScriptScenario made and
// loaded by the Lua host (lua::Service), which sits above this library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BTree.h"

namespace QuillEventScriptNode {
class Script;
}
class LuaScriptScenario;

// The shelf (g_ScenarioBookShelf); the world reaches it through the
// script subsystem's service.
class ScenarioBookShelfClass {
public:
    class ScenarioBook {
    public:
        virtual ~ScenarioBook() = default;
        // Reads the book's file (again).
        virtual bool sb_Load(const char* name) = 0;
        // 0 none, 1 Quill, 2 Lua.
        virtual uint8_t sb_ScriptType() const { return 0; }
        // The parsed Quill script; null for a Lua book or a failed parse.
        virtual QuillEventScriptNode::Script* sb_QuillScript() const { return nullptr; }
        // The same, shared: a film keeps the script it started with alive
        // through a reload of its book.
        virtual std::shared_ptr<QuillEventScriptNode::Script> sb_QuillScriptShared() const { return nullptr; }
        virtual LuaScriptScenario* sb_LuaScenario() const { return nullptr; }
    };

    class ScenarioBookPS : public ScenarioBook {
    public:
        // Parses the file of (name, "ps"); false (the book keeps no script)
        // after the parser's line is logged with the name.
        bool sb_Load(const char* name) override;
        // Parses a Quill script from memory instead of the file.
        bool sb_LoadText(const char* text, size_t size, int* line);
        uint8_t sb_ScriptType() const override { return 1; }
        QuillEventScriptNode::Script* sb_QuillScript() const override { return script_.get(); }
        std::shared_ptr<QuillEventScriptNode::Script> sb_QuillScriptShared() const override { return script_; }

    private:
        std::shared_ptr<QuillEventScriptNode::Script> script_;
    };

    class ScenarioBookLua : public ScenarioBook {
    public:
        ~ScenarioBookLua() override;
        // Loads the file of (name, "lua") into the book's scenario (made at
        // the first load). The first load failing stops the server; a
        // reload that fails is logged and the scenario keeps its state.
        // A reload replaces the state inside the same scenario object, so
        // maps, objects and films that refer to it stay valid.
        bool sb_Load(const char* name) override;
        uint8_t sb_ScriptType() const override { return 2; }
        LuaScriptScenario* sb_LuaScenario() const override { return scenario_; }

    private:
        LuaScriptScenario* scenario_ = nullptr;
        void (*deleter_)(LuaScriptScenario*) = nullptr;
        bool loaded_ = false;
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
    // Reads the book of that name again; an unknown name does nothing.
    void sbsReLoad(const char* name);
    size_t sbs_Count() const { return books_.size(); }
    void sbs_Clear();

private:
    std::vector<std::unique_ptr<ScenarioBook>> books_;
    BTree names_;
};

extern ScenarioBookShelfClass g_ScenarioBookShelf;
