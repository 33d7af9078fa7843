/*
 * Opens merchants' shops and answers what they sell and at what price. At startup the merchants'
 * list files are read into g_NPCItemList, with item names resolved to ids. When a shop opens, a
 * merchant with a list sends that list, and one without sends the goods picked from the item table
 * by shop kind and city. Sells later makes the same choice for the NPC the player has open, so
 * what was shown and what may be bought have to be worked out alike. The price functions read
 * single fields of the item rows, and the last helpers are checks and values for trade requests.
 */
#include "item/NPCShop.h"

#include "item/ItemStorage.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/OrvelScript.h"
#include "item/SellItemManager.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MerchantCityData.h"
#include "mob/MobPlayerState.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "player/CharClassManager.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ProtocolPacket.h"
#include "world/PacketBuild.h"
#include "server/StartupLoad.h"
#include "world/FieldMapBase.h"
#include "item/ItemDB.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace NPCShop {

NPCItemListTable g_NPCItemList;

namespace {

const ItemInfo* InfoOf(uint16_t itemId) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemId];
    return e != nullptr ? e->info : nullptr;
}

// The argument is a fixed-width field, so the word is padded with zeros and the full width
// compared. \"Item\" therefore does not match \"ItemShop\", and bytes left after the name's end
// would also prevent a match.
bool ArgumentIs(const uint8_t* argument, const char* word) {
    char padded[NPCRoleBase::kArgumentWidth] = {};
    std::memcpy(padded, word, strnlen(word, sizeof padded));
    return std::memcmp(argument, padded, sizeof padded) == 0;
}

// The shop commands of a merchant's kind: {table form, list form}; false
// for a kind that sends no shop.
bool ShopCommands(const uint8_t* argument, uint32_t* table, uint32_t* list) {
    // The first command goes with a table of bare ids, the second with a list that has positions;
    // ShopOpen picks one by whether the merchant has a list file.
    if (ArgumentIs(argument, "Weapon")) return *table = 3, *list = 9, true;
    if (ArgumentIs(argument, "Skill")) return *table = 4, *list = 10, true;
    if (ArgumentIs(argument, "Item") || ArgumentIs(argument, "WeaponTitle") || ArgumentIs(argument, "Guild"))
        return *table = 6, *list = 11, true;
    return false;
}

// Null while the player is on no map; PlaceOf tests for it.
const char* MapName(Object& player) {
    const FieldMapBase* map = player.so_GetFieldMap();
    return map != nullptr ? map->fm_Name.fn_Data() : nullptr;
}

// The packet has the entry count, the NPC's handle and then 3 bytes per entry: position and item
// id. One that does not fit is logged and not sent, so the client gets no partial shop.
void SendList(Object& player, uint32_t command, uint16_t npcHandle, const NPCItemListTable::List& list) {
    PacketBuilder<> out;
    PacketBuild b(out, 15, command);
    b.u16(uint16_t(list.entries.size())).u16(npcHandle);
    for (const NPCItemListTable::Entry& e : list.entries) b.u8(e.position).u16(e.itemId);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("NPCRole_Merchant::nrm_weapon : Packet Too Long", b.pb_Length());
        return;
    }
    player.so_SendProtocol(out);
}

// Same head as SendList, but 2 bytes per item, since goods from the item table have no position.
void SendTable(Object& player, uint32_t command, uint16_t npcHandle, const std::vector<uint16_t>& ids) {
    PacketBuilder<> out;
    PacketBuild b(out, 15, command);
    b.u16(uint16_t(ids.size())).u16(npcHandle);
    for (uint16_t id : ids) b.u16(id);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("NPCRole_Merchant::nrm_weapon : Packet Too Long", b.pb_Length());
        return;
    }
    player.so_SendProtocol(out);
}

void PortionStone(Object& player) {
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    uint32_t level = ops.so_GetLevel(player);
    // A level above 150 reads row 0 instead of a row past the expected range.
    if (level > 150) level = 0;
    const CharClassLevelRow& row = g_CharClassManager.ccm_GetClass(ops.sp_GetClass(player)).cc_GetRowGuarded(level);
    // The row is copied to bytes so that its fields can be read by offset without alignment
    // concerns.
    uint8_t raw[CharClassLevelRow::kBytes];
    std::memcpy(raw, &row, sizeof raw);
    auto at = [&](size_t o) {
        uint32_t v;
        std::memcpy(&v, raw + o, 4);
        return v;
    };
    // Bytes 32 and 44 are the most stones a player may hold, scaled by the
    // per-mille stone rates of his charged effects (1000 without them).
    const itemfeature::ChargedParameters charged = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player);
    // The product is widened to 64 bits before the division: a maximum of 200 at a rate of 1500
    // gives 200 * 1500 / 1000 = 300. The HP values come first, then the SP values in the same
    // order.
    PacketBuilder<64> out;
    PacketBuild b(out, 15, 5);
    b.u32(at(28)).u32(uint16_t(uint64_t(at(32)) * charged.hpStoneRate / 1000)).u32(at(36));
    b.u32(at(40)).u32(uint16_t(uint64_t(at(44)) * charged.spStoneRate / 1000)).u32(at(48));
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("NPCRole_Merchant::nrm_PortionStone : Packet Too Long", b.pb_Length());
        return;
    }
    player.so_SendProtocol(out);
}

} // namespace

// An offset whose four bytes would pass the row's end gives 0 instead of reading beyond it.
uint32_t InfoU32(const ItemInfo& row, size_t offset) {
    uint32_t v = 0;
    if (offset + 4 <= sizeof row.raw) std::memcpy(&v, row.raw + offset, 4);
    return v;
}

// 255 stands for an item id without a row.
uint32_t ItemClass(uint16_t itemId) {
    const ItemInfo* info = InfoOf(itemId);
    return info != nullptr ? InfoU32(*info, ItemInfoField::kItemClass) : 255;
}

// --- list files ---

bool NPCItemListTable::nilt_Build(const char* npcName, OrvelScript& doc, List* out, std::string* stop) {
    // Walks tabs, rows and columns in order, so the entries keep the file's display order. A
    // missing cell or one of the wrong type fails the whole list, while an unknown item name is
    // logged and only its cell is left out. On failure the list may be partly filled and the
    // caller must not add it.
    out->name = npcName;
    out->entries.clear();
    for (int tab = 0; tab < doc.ss_TableCount(); ++tab) {
        char tabName[16];
        std::snprintf(tabName, sizeof tabName, "Tab%02d", tab);
        const uint32_t rows = doc.ss_RecordCount(tabName);
        for (uint32_t r = 0; r < rows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                char column[24];
                std::snprintf(column, sizeof column, "Column%02d", c);
                int kind = 0;
                const uint8_t* cell = doc.ss_GetFieldWhereInt(column, tabName, "Rec", int(r), 0, &kind);
                // Both kinds are read as text below, so a cell of another kind must not get past
                // this test.
                if (cell == nullptr || (kind != kORString && kind != kORIndex)) {
                    char where[64];
                    std::snprintf(where, sizeof where, "T[%d] R[%u] C[%d]", tab, r, c);
                    g_Assert.ac_AssertFail("NPCItemList::ItemListOption::ilo_PacketMake : No data", npcName);
                    *stop = std::string("NPCItemList::ItemListOption::ilo_PacketMake : No data ") + where;
                    return false;
                }
                const char* text = reinterpret_cast<const char*>(cell);
                // A dash marks an empty cell; it adds no entry, but the cells after it keep their
                // own positions.
                if (text[0] == '-') continue;
                // One byte more than the width, zeroed, so a name that fills the whole field still
                // ends in a zero.
                char name[ItemInfoField::kIndexNameWidth + 1] = {};
                std::memcpy(name, text, strnlen(text, ItemInfoField::kIndexNameWidth));
                const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
                if (id == ItemDataBox::kNoItem) {
                    g_Assert.ac_AssertFail("NPCItemList::ItemListOption::ilo_PacketMake : Invalid item index", name);
                    continue;
                }
                if (out->entries.size() >= size_t(kMaxEntries)) {
                    *stop = "NPCItemList::ItemListOption::ilo_PacketMake : Too many items";
                    return false;
                }
                // The position is the cell's place within its tab: row 2, column 1 gives 2 *
                // kColumns + 1. Dashes and unknown items therefore leave gaps in the numbers.
                out->entries.push_back({uint8_t(r * kColumns + uint32_t(c)), id});
            }
        }
    }
    return true;
}

void NPCItemListTable::nilt_ReadTable(const char* npcName) {
    FUNCTION_TRACE("NPCItemList::NPCItemListTable::nilt_ReadTable");
    if (nilt_MenuPacket(npcName) != nullptr) return;  // merchants sharing a face share the list
    if (nilt_Count() >= kMaxLists)
        startup::Stop("NPCItemList::NPCItemListTable::nilt_ReadTable : Too many merchants", nilt_Count(),
                      "NPCItemList::NPCItemListTable::nilt_ReadTable");
    const std::string path = startup::DataFile((std::string("NPCItemList/") + npcName + ".txt").c_str());
    OrvelScript doc;
    // A file that cannot be read is logged and adds no list, so ShopOpen and Sells fall back to
    // the item table for this merchant.
    if (!doc.ss_ReadFile(path.c_str())) {
        g_Assert.ac_AssertFail("NPCItemList::NPCItemListTable::nilt_ReadTable : Read error", path.c_str());
        return;
    }
    List list;
    std::string stop;
    if (!nilt_Build(npcName, doc, &list, &stop))
        startup::Stop(stop.c_str(), npcName, "NPCItemList::NPCItemListTable::nilt_ReadTable");
    nilt_Add(std::move(list));
}

// Null means more than not found: nilt_ReadTable takes it as leave to load, ShopOpen and Sells as
// the sign to use the item table.
const NPCItemListTable::List* NPCItemListTable::nilt_MenuPacket(const char* npcName) const {
    for (const List& l : lists_)
        if (l.name == npcName) return &l;
    return nullptr;
}

std::string NPCName(const NPCEntry& entry) {
    if (entry.row == nullptr) return std::string();
    // Room for the full index name and its closing zero.
    char name[NPCManager::kIndexNameWidth + 1];
    NPCManager::nm_RowName(entry.row, name);
    return name;
}

// The NPC entries and the item table must be loaded before this runs, since the merchants come
// from the first and the names in the lists are looked up in the second.
void LoadMerchantLists() {
    FUNCTION_TRACE("NPCShop::LoadMerchantLists");
    for (uint32_t i = 0; i < g_NPCManager.nm_Count(); ++i) {
        const NPCEntry& e = g_NPCManager.nm_Entry(i);
        // Soul stone merchants are left out because ShopOpen answers them with the stone values
        // and does not look for a list.
        if (e.role == nullptr || !e.role->nrb_IsMerchant() || e.role->nrb_ArgumentIs("SoulStone")) continue;
        g_NPCItemList.nilt_ReadTable(NPCName(e).c_str());
    }
}

// Merchant roles reach ShopOpen through this hook, so it must be set before a shop can be opened.
void Install() { NPCRole_Merchant::nrm_SetShopOpener(&ShopOpen); }

// --- opening ---

std::vector<uint16_t> TableGoods(const uint8_t* argument, uint8_t city) {
    constexpr size_t kMostIds = 4095;
    std::vector<uint16_t> ids;
    // The city is used as an index into the row's city bytes; one that would lie past the row
    // yields no goods.
    if (Row::kCities + city >= sizeof(ItemInfoServer::raw)) return ids;
    // Stopping below kNoItem keeps that marker from being listed as an item.
    for (uint32_t id = 0; id < g_ItemDataBox.idb_GetEntryCount() && id < ItemDataBox::kNoItem; ++id) {
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
        if (e == nullptr || e->info == nullptr || e->server == nullptr) continue;
        // An item is on sale when its shop kind equals the merchant's argument over the field's
        // full width and its byte for this city is not zero. Sells repeats both tests, so a change
        // here belongs there too.
        if (std::memcmp(e->server->raw + Row::kShopKind, argument, Row::kShopKindWidth) != 0) continue;
        if (e->server->raw[Row::kCities + city] == 0) continue;
        if (ids.size() >= kMostIds) {
            g_Assert.ac_AssertFail("NPCRole_Merchant::nrm_skill : Too many item", int(ids.size()));
            break;
        }
        ids.push_back(uint16_t(id));
    }
    return ids;
}

static void GuildStorageAsk(Object& player) {
    // The type is checked first because the cast below is valid only for a player object.
    if (player.so_ObjectType() != ObjectKind::Player) return;
    auto& p = static_cast<OrvelObjectClass::OrvelPlayer&>(player);
    // Without a guild the merchant's own list still opens: no refusal here.
    if (ItemStorage::GuildNo(p) != 0) ItemStorage::sp_NC_GUILD_STORAGEOPEN_REQ(p);
}

void ShopOpen(Object& player, NPCRole_Merchant& role, const NPCEntry& entry, uint16_t npcHandle) {
    FUNCTION_TRACE("NPCRole_Merchant::nrm_ShopMenuOpen");
    const uint8_t* argument = role.nrb_Argument();
    // Handled before ShopCommands, which knows no command for this kind and would end the opening
    // without an answer.
    if (role.nrb_ArgumentIs("SoulStone")) {
        PortionStone(player);
        return;
    }
    // A guild merchant first asks for the guild's storage and the player's
    // withdraw grade, which the guild-token goods are bought into.
    if (role.nrb_ArgumentIs("Guild")) GuildStorageAsk(player);
    uint32_t tableCommand = 0, listCommand = 0;
    if (!ShopCommands(argument, &tableCommand, &listCommand)) return;
    // A list file takes the place of the table goods altogether; the two are not merged.
    if (const NPCItemListTable::List* list = g_NPCItemList.nilt_MenuPacket(NPCName(entry).c_str()))
        SendList(player, listCommand, npcHandle, *list);
    else
        SendTable(player, tableCommand, npcHandle, TableGoods(argument, g_MerchantCityData.mcd_city(MapName(player))));
    // Sent after the shop itself, and for the same two kinds that RepurchaseShop accepts.
    if (role.nrb_ArgumentIs("Item") || role.nrb_ArgumentIs("Weapon")) SellItemManager::so_ply_SendSellItemInfo_Client(player);
}

// --- prices ---

namespace {
// A role that is no merchant gives null silently, while a merchant asked about an item without a
// row is logged with the caller's text. The price functions turn either case into 0.
const ItemInfo* PricedRow(const NPCRoleBase* role, uint16_t itemId, const char* missing) {
    if (role == nullptr || !role->nrb_IsMerchant()) return nullptr;
    const ItemInfo* info = InfoOf(itemId);
    if (info == nullptr) g_Assert.ac_AssertFail(missing, itemId);
    return info;
}
} // namespace

// Unlike the buy prices this one also needs the player to be on a map; without one it logs and
// returns 0.
uint32_t nrb_ItemSellPrice(Object& player, const NPCRoleBase* role, uint16_t itemId) {
    if (role == nullptr || !role->nrb_IsMerchant()) return 0;
    if (player.so_GetFieldMap() == nullptr) {
        g_Assert.ac_AssertFail("NPCRole_Merchant::nrb_ItemSellPrice : Wrong mapindex", 0);
        return 0;
    }
    const ItemInfo* info = PricedRow(role, itemId, "NPCRole_Merchant::nrb_ItemSellPrice : cannot found item inform");
    return info != nullptr ? InfoU32(*info, Row::kSellPrice) : 0;
}

uint32_t nrb_ItemBuyPrice(const NPCRoleBase* role, uint16_t itemId) {
    const ItemInfo* info = PricedRow(role, itemId, "NPCRole_Merchant::nrb_ItemSellPrice : cannot found item inform");
    return info != nullptr ? InfoU32(*info, Row::kBuyPrice) : 0;
}

uint32_t nrb_ItemBuyFame(const NPCRoleBase* role, uint16_t itemId) {
    const ItemInfo* info = PricedRow(role, itemId, "NPCRole_Merchant::nrb_ItemSellPrice : cannot found item inform");
    return info != nullptr ? InfoU32(*info, Row::kFamePrice) : 0;
}

uint32_t nrb_ItemBuyCoin(const NPCRoleBase* role, uint16_t itemId) {
    const ItemInfo* info = PricedRow(role, itemId, "NPCRole_Merchant::nrb_ItemSellPrice : cannot found item inform");
    return info != nullptr ? InfoU32(*info, Row::kCoinPrice) : 0;
}

uint32_t nrb_ItemBuyGuildToken(const NPCRoleBase* role, uint16_t itemId) {
    const ItemInfo* info =
        PricedRow(role, itemId, "NPCRole_Merchant::nrb_ItemBuyGuildToken : cannot found item inform");
    return info != nullptr ? InfoU32(*info, Row::kGuildTokenPrice) : 0;
}

// Both results are set before the first return, so the caller reads kNoItem and 0 whenever there
// is no merchant, item row or money row.
void nrb_ItemBuyItemMoney(const NPCRoleBase* role, uint16_t itemId, uint16_t* moneyItem, uint16_t* amount) {
    *moneyItem = ItemDataBox::kNoItem;
    *amount = 0;
    if (PricedRow(role, itemId, "NPCRole_Merchant::nrb_ItemBuyItemMoney : cannot found item inform") == nullptr)
        return;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemId];
    if (e == nullptr || e->money == nullptr) return;
    // The row's name field may be filled to its last byte, so it is copied into a longer zeroed
    // buffer before the lookup.
    char name[Row::kMoneyItemWidth + 1] = {};
    std::memcpy(name, e->money->raw + Row::kMoneyItem, Row::kMoneyItemWidth);
    *moneyItem = g_ItemDataBox.idb_IndexFromName(name);
    std::memcpy(amount, e->money->raw + Row::kMoneyAmount, 2);
}

// Judges by the NPC the player has open now, not by one named in a request; with none open the
// answer is false.
bool RepurchaseShop(Object& player) {
    MobPlayerState* s = MobPlayerState::Of(player);
    if (s == nullptr || s->openEntry == nullptr || s->openEntry->role == nullptr) return false;
    const NPCRoleBase& role = *s->openEntry->role;
    return role.nrb_IsMerchant() && (role.nrb_ArgumentIs("Item") || role.nrb_ArgumentIs("Weapon"));
}

bool Sells(Object& player, uint16_t itemId) {
    MobPlayerState* s = MobPlayerState::Of(player);
    if (s == nullptr || s->openEntry == nullptr || s->openEntry->role == nullptr) return false;
    // When the merchant has a list it alone decides: an item missing from it is not sold, even if
    // the item table would offer it in this city.
    if (const NPCItemListTable::List* list = g_NPCItemList.nilt_MenuPacket(NPCName(*s->openEntry).c_str())) {
        for (const NPCItemListTable::Entry& e : list->entries)
            if (e.itemId == itemId) return true;
        return false;
    }
    // A merchant without a list sells what its shop table showed.
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemId];
    if (e == nullptr || e->server == nullptr) return false;
    const uint8_t city = g_MerchantCityData.mcd_city(MapName(player));
    // The bound is tested first, and the && chain then keeps the city byte from being read outside
    // the row.
    return Row::kCities + city < sizeof(ItemInfoServer::raw) &&
           std::memcmp(e->server->raw + Row::kShopKind, s->openEntry->role->nrb_Argument(), Row::kShopKindWidth) == 0 &&
           e->server->raw[Row::kCities + city] != 0;
}

} // namespace NPCShop

namespace NPCShop {

bool TradeAllowed(Object& player) {
    // Bits 1, 2 and 6 are set (2 + 4 + 64 = 0x46), so these three mode numbers may trade. Masking
    // the mode with 31 keeps the shift below the width of the type.
    constexpr uint32_t kTradeModes = 0x46;  // normal, fight, riding
    constexpr uint16_t kTradeMenus = 1u << 2 | 1u << 3;
    if (((kTradeModes >> (player.so_GetMode() & 31)) & 1u) == 0) return false;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(player);
    // A busy lock list means an inventory request is still waiting for its answer, and a trade has
    // to wait for it.
    if (locks == nullptr || locks->icl_IsBusy()) return false;
    MobPlayerState* s = MobPlayerState::Of(player);
    // Menu bits 2 and 3 (4 + 8 = 12) each rule a trade out; other open menus do not matter.
    return s != nullptr && (s->menus.dmc_Bits() & kTradeMenus) == 0;
}

// The row is required too, since an entry without one has no NPC name to look a list up by.
bool HasOpenNPC(Object& player) {
    MobPlayerState* s = MobPlayerState::Of(player);
    return s != nullptr && s->openEntry != nullptr && s->openEntry->row != nullptr;
}

// 0xFFFF is the answer for a player without mob state.
uint16_t OpenMobId(Object& player) {
    MobPlayerState* s = MobPlayerState::Of(player);
    return s != nullptr ? s->openMobId : 0xFFFF;
}

// Dividing the limit avoids an overflow that multiplying first could hide. With a limit of 100 and
// a = 30, 100 / 30 = 3, so b = 3 gives 90 and b = 4 is refused. A zero a skips the division and
// gives 0; on refusal out is left untouched.
bool CheckedProduct(uint64_t a, uint64_t b, uint64_t limit, uint64_t* out) {
    if (a != 0 && b > limit / a) return false;
    *out = a * b;
    return true;
}

// The name is padded with zeros to 12 bytes, and one that fills them has no closing zero, so
// readers must go by the width. Without a map the field stays all zeros.
void PlaceOf(Object& player, uint8_t mapName[12], uint32_t* x, uint32_t* y) {
    std::memset(mapName, 0, 12);
    if (const char* name = MapName(player)) std::memcpy(mapName, name, strnlen(name, 12));
    *x = uint32_t(player.so_GetLocationX());
    *y = uint32_t(player.so_GetLocationY());
}

} // namespace NPCShop
