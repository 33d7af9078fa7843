#pragma once
// The sample world's service items: RenameTicket (ItemInfo kind 4) asks the
// database for a rename, UnbindScroll (kind 6) unbinds BoundBlade, a weapon
// of a bind-when-worn belong type (both share the value 1 at byte 131), and
// StorageCharm's charged row (kind 33) opens the account storage from
// anywhere. ChatTint (a charged row of kind 36, type 3) colours both chat
// colours with the one ChatColor.orv row. The rows are among the charged rows.
// WorldLink, the map-link scroll, stacks to five and names "UseSkill" as its
// skill; link n leads to the map of id n (Dun01 by link 5, levels 10-150).
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace serviceitems {
constexpr uint16_t kRenameTicket = 360, kUnbindScroll = 361, kBoundBlade = 362, kStorageCharm = 363;
constexpr uint16_t kChatTint = 365;
constexpr uint16_t kStorageCharmEffect = 42, kChatTintEffect = 43;  // their charged row ids
constexpr uint16_t kChatTintType = 3, kChatTintHours = 24;
constexpr uint8_t kTintColour = 9;  // the one ChatColor.orv row
constexpr const char* kMapLinkScroll = "WorldLink";
constexpr size_t kMapLinkSkillAt = 310, kMapLinkSkillWidth = 32;  // ItemInfo: the scroll's skill name
constexpr uint32_t kMapLinkLot = 5;
constexpr uint32_t kDungeonLink = 5;  // Dun01
constexpr uint16_t kDungeonMinLevel = 10, kDungeonMaxLevel = 150;
constexpr uint32_t kRenameUse = 4, kUnbindUse = 6;
constexpr uint32_t kBindWhenWorn = 1;  // a belong type whose row binds on equip
constexpr uint32_t kWeaponClass = 5;
constexpr size_t kMatchAt = 131;
} // namespace serviceitems

template <class World>
void AddServiceItems(World& w) {
    using namespace serviceitems;
    auto set32 = [&w](size_t at, uint32_t v) {
        std::memcpy(reinterpret_cast<uint8_t*>(&w.itemInfo.back()) + at, &v, 4);
    };
    w.AddItem(kRenameTicket, "RenameTicket", "Etc");
    set32(ItemInfoField::kKind, kRenameUse);
    set32(ItemInfoField::kMaxLot, 5);
    w.AddItem(kUnbindScroll, "UnbindScroll", "Etc");
    set32(ItemInfoField::kKind, kUnbindUse);
    set32(ItemInfoField::kMaxLot, 5);
    set32(kMatchAt, 1);
    w.AddItem(kBoundBlade, "BoundBlade", "Weapon", 0, 1, kWeaponClass);
    set32(ItemInfoField::kMaxLot, 1);
    set32(ItemInfoField::kBelongType, kBindWhenWorn);
    set32(kMatchAt, 1);
    w.AddItem(kStorageCharm, "StorageCharm", "Etc");
    set32(ItemInfoField::kMaxLot, 1);
    w.AddItem(kChatTint, "ChatTint", "Etc");
    set32(ItemInfoField::kMaxLot, 5);
    for (auto& row : w.itemInfo) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&row);
        if (std::strncmp(reinterpret_cast<const char*>(raw + ItemInfoField::kIndexName), kMapLinkScroll,
                         ItemInfoField::kIndexNameWidth) != 0)
            continue;
        std::memcpy(raw + ItemInfoField::kMaxLot, &kMapLinkLot, 4);
        std::memset(raw + kMapLinkSkillAt, 0, kMapLinkSkillWidth);
        std::memcpy(raw + kMapLinkSkillAt, "UseSkill", 8);
    }
}

struct TableOut;
// ChatColor.orv: the one colour the tint draws.
void WriteChatColours(TableOut& out);

} // namespace worldgen
