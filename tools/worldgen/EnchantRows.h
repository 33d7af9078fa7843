#pragma once
// The sample world's random option changes, enchant sockets and mount
// merges: the stones and special items they spend stack to 50; EnchantDust
// is a stone of IronSword's upgrade grade; two mounts, DustPony and
// DustMare, are fed "LifeDust" and so can be merged; DustStallion is the
// rare mount a merge at the top grade may give.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"

struct Riding;

namespace worldgen {

struct TableOut;

namespace enchantsample {
constexpr uint32_t kSpecialLot = 50;
constexpr uint16_t kSword = 45, kEnchantDust = 75;
constexpr uint32_t kStoneGrade = 1;      // the sword's upgrade grade
constexpr uint16_t kDustPony = 380, kDustMare = 381, kDustStallion = 382;

// The id the sample world gives a special item: the special items come
// first, numbered from 1 in their table's order.
inline uint16_t SpecialItemId(const char* name) {
    uint16_t id = 1;
    for (uint32_t k = 0; k < ItemDataBox::kSpecialCount; ++k) {
        const char* n = ItemDataBox::kSpecialNames[k];
        if (n == nullptr) continue;
        if (std::strcmp(n, name) == 0) return id;
        ++id;
    }
    return 0xFFFF;
}
inline uint16_t ChangeStone() { return SpecialItemId("RandomOption"); }
inline uint16_t RecoverStone() { return SpecialItemId("RandomOption_Recover"); }
inline uint16_t SocketOpener() { return SpecialItemId("EnchantSocketAdd"); }
inline uint16_t StoneRemover() { return SpecialItemId("EnchantSocketReload"); }
inline uint16_t LifeDust() { return SpecialItemId("LifeDust"); }
} // namespace enchantsample

// The items' rows: the two mounts added, the stacks, grades and grade type set.
template <class World>
void AddEnchantItems(World& w) {
    namespace es = enchantsample;
    const uint16_t stacked[] = {es::ChangeStone(), es::RecoverStone(), es::SocketOpener(), es::StoneRemover(),
                                es::LifeDust()};
    for (auto& info : w.itemInfo) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&info);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        for (uint16_t s : stacked)
            if (s == id) std::memcpy(raw + ItemInfoField::kMaxLot, &es::kSpecialLot, 4);
        if (id == es::kEnchantDust) std::memcpy(raw + ItemInfoField::kUpgradeGrade, &es::kStoneGrade, 4);
    }
    w.AddItem(es::kDustPony, "DustPony", "Etc", 0, 0, 23);
    w.AddItem(es::kDustMare, "DustMare", "Etc", 0, 0, 23);
    w.AddItem(es::kDustStallion, "DustStallion", "Etc", 0, 0, 23);
}
// The three mounts' Riding.orv rows, added to the riding table's rows.
void AppendEnchantRides(std::vector<Riding>& rows);
// EnchantSocketRate.orv.
void WriteEnchantTables(TableOut& out);

} // namespace worldgen
