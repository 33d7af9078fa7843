/*
 * Fills and writes two mini-house tables: the effects of a portal and a chair, and one sitting
 * animation. Effect places its values at the offsets EffectRow gives inside a raw, zeroed row, so
 * bytes it doesn't set stay 0.
 */
#include "tools/worldgen/MiniHouseEffectRows.h"

#include <cstring>
#include <vector>

#include "house/HouseTableRows.h"
#include "house/MiniHouseEffectRow.h"

namespace worldgen::minihouse {

namespace {

using house::EffectRow;

MiniHouseFurnitureObjEffect Effect(uint16_t index, const char* item, uint32_t kind, const char* target, uint32_t cost) {
    MiniHouseFurnitureObjEffect r{};
    // Copies four bytes with memcpy, so an offset need not be aligned for a uint32_t.
    auto put = [&](int at, uint32_t v) { std::memcpy(r.raw + at, &v, 4); };
    std::memcpy(r.raw + EffectRow::kIndex, &index, 2);
    std::strncpy(reinterpret_cast<char*>(r.raw + EffectRow::kItemName), item, 32);
    put(EffectRow::kKind, kind);
    std::strncpy(reinterpret_cast<char*>(r.raw + EffectRow::kTarget), target, 32);
    put(EffectRow::kEveryone, 1);
    put(EffectRow::kMinLevel, 1);
    put(EffectRow::kMaxLevel, 255);
    put(EffectRow::kUserAnyone, 1);
    put(EffectRow::kUserMinLevel, 1);
    put(EffectRow::kUserMaxLevel, 255);
    put(EffectRow::kCost, cost);
    return r;
}

} // namespace

void WriteMiniHouseEffectTables(TableOut& out) {
    // The portal's target is spelled like the RecallRou item of the recall document in Maps.cpp;
    // the chair has no target but a cost.
    Write<MiniHouseFurnitureObjEffect>(out, {Effect(kPortalEffectRow, "PortalGate", 3, "RecallRou", 0),
                                             Effect(kChairEffectRow, "WoodChair", 2, "", kChairEffectCost)});
    MiniHouseObjAni sit{};
    sit.actionKey = kSitAction;
    sit.animation = kSitAnimation;
    sit.countA = 2;
    Write<MiniHouseObjAni>(out, {sit});
}

} // namespace worldgen::minihouse
