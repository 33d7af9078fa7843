#pragma once
// The Lua AI scripts of monsters ("LuaScript/AIScript/<mob>.lua", by mob id)
// and pets ("LuaScript/PetSystem/<name>.lua", 0 "PetDummy", 1 "PetBase").
// A monster or pet without file has no script and runs its native AI. The
// containers own their scenarios to the end of the process.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LuaScriptScenario;

class AIScriptMobContainer {
public:
    AIScriptMobContainer();
    ~AIScriptMobContainer();
    // Every monster row whose file exists, in row order. Null when all
    // loaded; else the stop text after the failure line (the caller stops).
    const char* aismc_Load();
    LuaScriptScenario* aismc_Find(uint16_t mobId) const;
    size_t aismc_Count() const { return scripts_.size(); }

private:
    std::map<uint16_t, std::unique_ptr<LuaScriptScenario>> scripts_;
};

class AIScriptPetContainer {
public:
    static constexpr const char* kNames[2] = {"PetDummy", "PetBase"};
    AIScriptPetContainer();
    ~AIScriptPetContainer();
    // Index 0 and 1, each when its file exists; a stop text as above.
    const char* aispc_Load();
    // Empties the map and loads again; scenarios bound before stay alive for
    // the pets that hold them.
    const char* aispc_Reload();
    LuaScriptScenario* aispc_Find(uint32_t index) const;
    const char* aispc_Name(uint32_t index) const { return index < 2 ? kNames[index] : ""; }
    size_t aispc_Count() const { return scripts_.size(); }

private:
    std::map<uint32_t, std::unique_ptr<LuaScriptScenario>> scripts_;
    std::vector<std::unique_ptr<LuaScriptScenario>> retired_;
};

extern AIScriptMobContainer g_AIScriptMobContainer;
extern AIScriptPetContainer g_AIScriptPetContainer;
