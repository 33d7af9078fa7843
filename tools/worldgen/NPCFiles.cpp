/*
 * Lists the NPCs and the gate links as two text tables, and writes one schedule row and one
 * reaction row as binary tables. A gate's RoleArgument is a LinkKey of the second table, whose row
 * gives the map and point it leads to. NPCTables only returns its tables, while WriteNPCTables
 * writes its rows to out at once.
 */
#include "tools/worldgen/NPCFiles.h"

#include <cstring>
#include <string>

#include "mob/MobTableRows.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/QuestSample.h"
#include "tools/worldgen/ShopItems.h"
#include "tools/worldgen/SlotRows.h"

namespace worldgen {

using namespace npcsample;

std::vector<TextTable> NPCTables(const StageWorld& w) {
    auto xy = [](int32_t v) { return std::to_string(v); };
    // Each record needs nine cells in column order, numbers as text. The gate at 2300, 1000 has
    // the key ToRouN, which leads to 2300, 1100 on RouN; the back gate stands 100 to the side of
    // that point and returns with ToRou to 2000, 1100.
    TextTable npcs{"OrvelNPC",
                   {"string[33]", "string[13]", "string[7]", "dwrd", "dwrd", "word", "byte", "string[20]", "string[20]"},
                   {"MobIndex", "Map", "Unused", "X", "Y", "Direction", "MenuAsk", "Role", "RoleArgument"},
                   {
                       {w.npc, w.npcMap, "-", "1800", "1200", "90", "0", "Guard", "-"},
                       {kGatekeeper, w.npcMap, "-", xy(kNearGateX), xy(kNearGateY), "180", "0", "Gate", "ToRouN"},
                       {kGatekeeper, w.npcMap, "-", xy(kFarGateX), xy(kFarGateY), "0", "0", "Gate", "ToRouN"},
                       {kGatekeeper, w.npcMap, "-", "2600", "1400", "0", "0", "Gate", "RouTour"},
                       {kGatekeeper, w.npcMap, "-", "2600", "1800", "0", "0", "RandomGate", "RouTour"},
                       {kShopkeeper, w.npcMap, "-", "1600", "1000", "0", "0", "Merchant", "SoulStone"},
                       {kShopkeeper, w.npcMap, "-", "1600", "1400", "0", "1", "StoreManager", "-"},
                       {kShopkeeper, w.npcMap, "-", "1600", "1800", "0", "0", "NPCMenu", "Guild"},
                       {kShopkeeper, w.npcMap, "-", "1400", "1800", "0", "0", "JobManager", "-"},
                       {kShopkeeper, w.npcMap, "-", xy(shopsample::kItemMerchantX), xy(shopsample::kItemMerchantY), "0",
                        "0", "Merchant", "Item"},
                       {kGatekeeper, w.npcMap, "-", xy(shopsample::kWeaponMerchantX), xy(shopsample::kWeaponMerchantY), "0",
                        "0", "Merchant", "Weapon"},
                       {kHerald, w.npcMap, "-", xy(kHeraldX), xy(kHeraldY), "0", "0", "ClientMenu", "-"},
                       {kGatekeeper, kGateMap, "-", xy(kBackGateX), xy(kBackGateY), "0", "0", "Gate", "ToRou"},
                       {questsample::kQuestGiver, w.npcMap, "-", xy(questsample::kRouX), xy(questsample::kRouY), "0", "0",
                        "QuestNpc", "-"},
                       {questsample::kQuestGiver, drops::kMap, "-", xy(questsample::kGiverX), xy(questsample::kGiverY), "0",
                        "0", "QuestNpc", "-"},
                       {slotsample::kSlotNPC, w.npcMap, "-", xy(slotsample::kSlotX), xy(slotsample::kSlotY), "0", "0",
                        "JobManager", "-"},
                   }};
    // A key may repeat: RouTour has three rows, so the Gate and the RandomGate that carry it have
    // three destinations, two on RouN and one on the NPCs' own map.
    TextTable links{"LinkTable",
                    {"string[20]", "string[33]", "string[33]", "dwrd", "dwrd", "word", "byte"},
                    {"LinkKey", "ServerMap", "ClientMap", "X", "Y", "Reserved", "PartyLink"},
                    {
                        {"ToRouN", kGateMap, kGateMap, xy(kGateToX), xy(kGateToY), "0", "1"},
                        {"ToRou", w.npcMap, w.npcMap, "2000", "1100", "0", "1"},
                        {"RouTour", kGateMap, kGateMap, "500", "1500", "0", "1"},
                        {"RouTour", kGateMap, kGateMap, "1500", "1500", "0", "0"},
                        {"RouTour", w.npcMap, w.npcMap, "2000", "2000", "0", "1"},
                    }};
    // Needs both tables built and must come before the return, which copies them.
    gamble::AppendNPCs(npcs.records, links.records, w.npcMap);
    return {npcs, links};
}

void WriteNPCTables(TableOut& out) {
    NpcSchedule event{};
    // strlen leaves out the closing zero, which the zeroed row supplies.
    std::memcpy(event.raw, kHerald, std::strlen(kHerald));
    Write<NpcSchedule>(out, {event});
    ReactionType reaction{};
    // The key takes bytes 0 to 3, the name starts at 4 and the value at 36, so a name has 32
    // bytes; Shopkeeper fills 4 to 13 and zeros follow. Both numbers are copied in the host's byte
    // order.
    std::memcpy(reaction.raw, &kReactionKey, 4);
    std::memcpy(reaction.raw + 4, kShopkeeper, std::strlen(kShopkeeper));
    std::memcpy(reaction.raw + 36, &kReactionValue, 4);
    Write<ReactionType>(out, {reaction});
}

} // namespace worldgen
