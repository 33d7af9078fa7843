#pragma once
// The script regeneration groups: a map's monster regeneration document read
// on demand, one record per group ('<map name>:<group name>'), the group's
// "MobRegenGroup" row followed by its first "MobRegen" row. The event
// script's "regengroup" breeds such a group once.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BTree.h"
#include "mob/MobHatchery.h"

class QuillScriptMobRegenerator {
public:
    static constexpr int kGroupRow = MobHatchery::kGroupRowSize;
    static constexpr int kRegenRow = MobHatchery::kRegenRowSize;
    static constexpr uint32_t kFirstCapacity = 1024;

    struct Record {
        uint8_t group[kGroupRow];
        uint8_t regen[kRegenRow];
    };

    QuillScriptMobRegenerator();

    // '<map name>:<group name>' (names cut to 12 and 20 bytes).
    static void psmr_makeindex(char* buffer, size_t size, const char* mapName, const char* groupName);
    // The group of the map; the map's document is read when the key is
    // unknown; null when still absent.
    const Record* psmr_find(const char* mapName, const char* groupName);
    // Breeds the group of findMap once on breedMap, with its centre moved to
    // (x, y) for this breeding only when both are given; false when the
    // group is unknown.
    bool psmr_Breed(const char* findMap, const char* groupName, const char* breedMap, const int32_t* x = nullptr,
                    const int32_t* y = nullptr);
    // Reads the map's document; false when there is none.
    bool psmr_Load(const char* mapName);
    void psmr_Store(const uint8_t* regenRow, const uint8_t* groupRow, const char* key);
    void psmr_Clear();

    uint32_t psmr_Count() const { return count_; }
    uint32_t psmr_Capacity() const { return capacity_; }
    uint32_t psmr_Loads() const { return loads_; }

private:
    std::unique_ptr<Record[]> records_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t loads_ = 0;
    BTree names_;
};

extern QuillScriptMobRegenerator g_QuillScriptMobRegenerator;
