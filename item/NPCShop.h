#pragma once
// NPC merchants' goods and prices: the list files of the merchants
// ("NPCItemList/<NPC index name>.txt", tabs of six columns), the shop
// packets a merchant sends when it opens (15/3-15/6, 15/9-15/11, 15/5 of
// soul-stone merchants), the role's price slots, and what the buying,
// selling and repurchase handlers share: the item rows' prices and the
// merchant whose shop the player has open.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"

class OrvelScript;
class NPCRoleBase;
class NPCRole_Merchant;
struct NPCEntry;
namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace NPCShop {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

// Item table offsets the shops read (the item's ItemInfo row unless named).
namespace Row {
constexpr size_t kBuyPrice = 211, kSellPrice = 215, kRequiredLevel = 219, kFamePrice = 220, kGuildTokenPrice = 224,
                 kCoinPrice = 228;
constexpr size_t kShopKind = 36, kShopKindWidth = 20, kCities = 56;  // of the ItemInfoServer row
constexpr size_t kMoneyItem = 32, kMoneyItemWidth = 32, kMoneyAmount = 64;  // of the ItemMoney row
} // namespace Row

uint32_t InfoU32(const ItemInfo& row, size_t offset);
// The item's class (its row's class column), 255 without a row.
uint32_t ItemClass(uint16_t itemId);

class NPCItemListTable {
public:
    static constexpr int kMaxLists = 100;
    static constexpr int kMaxEntries = 1000;
    static constexpr int kColumns = 6;
    struct Entry {
        uint8_t position;
        uint16_t itemId;
    };
    struct List {
        std::string name;
        std::vector<Entry> entries;
    };

    // Reads the merchant's list file; a missing file loses only that list,
    // a missing cell, too many entries or too many merchants stop the server.
    void nilt_ReadTable(const char* npcName);
    // The list of a document already read; false with the stopping line in
    // *stop (the caller stops the server).
    static bool nilt_Build(const char* npcName, OrvelScript& doc, List* out, std::string* stop);
    // The NPC's list, null when none was loaded under its name.
    const List* nilt_MenuPacket(const char* npcName) const;
    void nilt_Add(List list) { lists_.push_back(std::move(list)); }
    int nilt_Count() const { return int(lists_.size()); }
    void nilt_Clear() { lists_.clear(); }

private:
    std::vector<List> lists_;
};

extern NPCItemListTable g_NPCItemList;

// Start-up: every merchant whose argument is not "SoulStone" reads its list;
// the merchants' shop opener is installed.
void LoadMerchantLists();
void Install();

// The NPC index name of a row of the NPC list.
std::string NPCName(const NPCEntry& entry);

// The shop of a merchant that opened (its menu link is set).
void ShopOpen(Object& player, NPCRole_Merchant& role, const NPCEntry& entry, uint16_t npcHandle);
// The shop-table form (no list file): the ids of the items whose shop kind
// is the argument and that are sold in the city, in table order, at most 4095.
std::vector<uint16_t> TableGoods(const uint8_t* argument, uint8_t city);

// --- the role's price slots (0 for a role that is not a merchant) ---
uint32_t nrb_ItemSellPrice(Object& player, const NPCRoleBase* role, uint16_t itemId);
uint32_t nrb_ItemBuyPrice(const NPCRoleBase* role, uint16_t itemId);
uint32_t nrb_ItemBuyFame(const NPCRoleBase* role, uint16_t itemId);
uint32_t nrb_ItemBuyCoin(const NPCRoleBase* role, uint16_t itemId);
uint32_t nrb_ItemBuyGuildToken(const NPCRoleBase* role, uint16_t itemId);
void nrb_ItemBuyItemMoney(const NPCRoleBase* role, uint16_t itemId, uint16_t* moneyItem, uint16_t* amount);

// The repurchase shop test: the open NPC entry's role is a merchant of kind
// "Item" or "Weapon".
bool RepurchaseShop(Object& player);
// Whether the open NPC sells the item: its list holds it or, without a
// list, its shop table does.
bool Sells(Object& player, uint16_t itemId);

} // namespace NPCShop

namespace NPCShop {

// What every merchant trade asks first: mode normal, fight or riding, no
// item request pending, no trade or booth open.
bool TradeAllowed(Object& player);
// The open NPC entry names an NPC.
bool HasOpenNPC(Object& player);
uint16_t OpenMobId(Object& player);
// a x b when it fits 64 bits and limit; false otherwise.
bool CheckedProduct(uint64_t a, uint64_t b, uint64_t limit, uint64_t* out);
// The player's map name (12 bytes) and position for the creation requests.
void PlaceOf(Object& player, uint8_t mapName[12], uint32_t* x, uint32_t* y);

} // namespace NPCShop
