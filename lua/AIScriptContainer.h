#pragma once
// The Lua AI scripts of monsters ("LuaScript/AIScript/<mob>.lua") and pets
// ("LuaScript/PetSystem/<name>.lua"). A monster or pet without file has no
// script. Until the Lua host is built, loading records which files exist.
#include <cstdint>
#include <map>
#include <string>

class AIScriptMobContainer {
public:
    // Every monster row whose file exists.
    void aismc_Load();
    // The file of a monster id; null when it has none.
    const std::string* aismc_Find(uint16_t mobId) const;
    size_t aismc_Count() const { return scripts_.size(); }

private:
    std::map<uint16_t, std::string> scripts_;
};

class AIScriptPetContainer {
public:
    static constexpr const char* kNames[2] = {"PetDummy", "PetBase"};
    // Index 0 and 1, each when its file exists.
    void aispc_Load();
    const std::string* aispc_Find(uint32_t index) const;

private:
    std::map<uint32_t, std::string> scripts_;
};

extern AIScriptMobContainer g_AIScriptMobContainer;
extern AIScriptPetContainer g_AIScriptPetContainer;
