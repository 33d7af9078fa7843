#pragma once
// The sample world's minimons (ids 270-279): an auto-use and an auto-pick
// minimon worn in slot 25 or 28, the items the auto-use one may use (a
// normal heal drop and a charged tonic), stacks the inventory arrangement
// gathers, and the rows of "MinimonInfo.orv" and "MinimonAutoUseItem.orv".
// Header only, so the item tests build the same rows.
#include <cstdint>
#include <vector>

#include "mob/MobTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace worldgen {

namespace minimonsample {
constexpr uint16_t kHelper = 270;   // auto-use minimon
constexpr uint16_t kPicker = 271;   // auto-pick minimon
constexpr uint16_t kHealDrop = 272; // normal auto-use item, stacks to 50
constexpr uint16_t kTonic = 273;    // charged auto-use item, stacks to 10
constexpr uint16_t kPebble = 274;   // a plain stack of at most 100
constexpr uint32_t kHealDropMax = 50, kTonicMax = 10, kPebbleMax = 100;
} // namespace minimonsample

inline void AddMinimonItems(DataBoxWorld& w) {
    using namespace minimonsample;
    struct Item {
        uint16_t id;
        const char* name;
        uint32_t itemClass;
        uint32_t equipType;
        uint32_t maxLot;
    };
    const Item items[] = {
        {kHelper, "MinimonHelper", 0, equipsample::kMinimon, 1},
        {kPicker, "MinimonPicker", 0, equipsample::kMinimon, 1},
        {kHealDrop, "MinimonHealDrop", 1, 0, kHealDropMax},
        {kTonic, "MinimonTonic", 1, 0, kTonicMax},
        {kPebble, "ArrangePebble", 1, 0, kPebbleMax},
    };
    for (const Item& i : items) {
        w.AddItem(i.id, i.name, "Etc", 0, 0, i.itemClass);
        SetU32(w.itemInfoServer.back(), ItemInfoServerField::kEquipType, i.equipType);
        SetU32(w.itemInfo.back(), ItemInfoField::kMaxLot, i.maxLot);
        item_rules::SetItemRules(w, i.id, 0, 1, "", "");
    }
}

// MinimonInfo: name (32 bytes), a kept column, the type (1 auto-pick, 2 auto-use).
inline std::vector<MinimonInfo> MinimonInfoRows() {
    auto row = [](const char* name, uint32_t type) {
        MinimonInfo r{};
        SetName(r, 0, 32, name);
        SetU32(r, 36, type);
        return r;
    };
    return {row("MinimonHelper", 2), row("MinimonPicker", 1)};
}

// MinimonAutoUseItem: kind (1 charged, 2 normal), then the item's name.
inline std::vector<MinimonAutoUseItem> MinimonAutoUseRows() {
    auto row = [](uint32_t kind, const char* name) {
        MinimonAutoUseItem r{};
        SetU32(r, 0, kind);
        SetName(r, 4, 32, name);
        return r;
    };
    return {row(2, "MinimonHealDrop"), row(1, "MinimonTonic")};
}

} // namespace worldgen
