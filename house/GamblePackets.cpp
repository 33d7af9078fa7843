// Department 47 (and 4/221): a player's requests in the gamble house, its
// coin exchange and its dice tables, the database's answers and the world
// manager's commands. Every answer by handle goes only to the character it
// names; counts stay inside their packets.
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "abstate/AbstateService.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "house/GambleCoins.h"
#include "house/GambleDiceTaiSai.h"
#include "house/GambleHouse.h"
#include "house/GamblePlayer.h"
#include "house/GambleTables.h"
#include "house/HousePacketHandlers.h"
#include "item/ItemDB.h"
#include "item/ItemUseResult.h"
#include "item/PlayerMoney.h"
#include "mob/NPCConversation.h"
#include "player/PlayerService.h"
#include "player/Revive.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;

// Bit n stands for mode n: 70 is 64 + 4 + 2, so modes 6, 2 and 1 pass ModeAllows.
constexpr uint16_t kModeMask = 70;  // normal, fight, riding
// The refusals go out from the request handlers. kBuyOk and, below, kSellOk are also the results
// CoinAnswer expects from the database before it applies a lock.
constexpr uint16_t kBuyRefused = 10251, kBuyOverRemaining = 10252, kBuyNoMoney = 10253, kBuyOk = 10248;
constexpr uint16_t kSellRefused = 10259, kSellOverCoins = 10260, kSellOk = 10256;
// Compared with a squared distance by >=, so 1000000, a distance of exactly 1000, is still in
// reach and 1000001 is not.
constexpr int64_t kSquaredReach = 1000001;

uint32_t GamblerNo(const Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// Tests the mode's bit in kModeMask. Mode 6 gives 70 >> 6 = 1 and passes; mode 3 gives 70 >> 3 =
// 8, whose lowest bit is 0, and fails. The bound of 16 keeps the shift inside the mask's width.
bool ModeAllows(const Player& p) {
    const uint8_t mode = p.so_GetMode();
    return mode < 16 && ((kModeMask >> mode) & 1) != 0;
}

// A player without a lock list counts as busy, so the handlers refuse him instead of working on a
// null list.
bool LocksBusy(Player& p) {
    InventoryLocking::InventoryCellLockList* l = ItemDB::LockListOf(p);
    return l == nullptr || l->icl_IsBusy();
}

// Sends a department 47 reply whose whole body is one 16-bit code. It returns void, which lets a
// handler refuse and leave in one statement.
void Answer16(Player& p, uint32_t command, uint16_t code, const char* name) {
    PacketBuilder<16> out;
    PacketBuild b(out, 47, command);
    b.u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// The getter's return value is ignored: kind starts at 0, and the exit handler takes 0 as no game
// to ask about.
uint32_t GambleKind(Player& p) {
    uint32_t kind = 0;
    gamble_player::sp_GetGambleKind(p, &kind);
    return kind;
}

// The exchange's common admission of buying and selling.
bool ExchangeAdmits(Player& p) {
    // Exchange is refused to a player who sits in a game of his current kind, has a busy lock
    // list, is trading, or has no NPC conversation open. Both request handlers run this before
    // they look at any amount.
    if (!ModeAllows(p)) return false;
    if (g_GambleHouseManager.ghm_FindGame(GamblerNo(p), GambleKind(p)) != nullptr || LocksBusy(p)) return false;
    if (player::ObjectOps::Of(p).sp_IsTrading(p)) return false;
    return NPCConversation::nml_GetNPC(p) != nullptr;
}

// price = a x b, refused when it does not fit 64 bits.
bool CheckedProduct(uint64_t a, uint64_t b, uint64_t* out) { return !__builtin_mul_overflow(a, b, out); }

// Finds the game an NPC hosts and measures the player's distance to that NPC. Null covers both no
// game at the handle and a host that can't be found. tooFar is written only when a game is
// returned, so callers set it to false beforehand.
CGambleObject* HostedGame(Player& p, uint16_t npcHandle, bool* tooFar) {
    CGambleObject* game = g_GambleHouseManager.ghm_FindByHandle(npcHandle);
    OrvelObjectClass::OrvelObject* host = game != nullptr ? game->go_GetHost() : nullptr;
    if (host == nullptr) return nullptr;
    *tooFar = int64_t(p.so_DistanceSquare(host)) >= kSquaredReach;
    return game;
}

// A coin request's answer (47/18, 47/22): the named character's lock index
// applied on success, else freed; then the client's answer.
void CoinAnswer(NETCOMMAND* packet, int n, uint16_t success, uint32_t answer) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_COIN_DB_BUY_ACK";
    // Twelve bytes reach just past the result: handle at 2, character number at 4, lock index at
    // 8, result at 10.
    if (!PacketHasLength(name, n, 12)) return;
    // Handle and character number are looked up together, since the player may have gone while the
    // database worked. With no match the answer is dropped and no lock is touched.
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t index = PacketField<uint16_t>(packet, 8);
    const uint16_t result = PacketField<uint16_t>(packet, 10);
    // The lock index is the one the request sent out, under which it stored the coin and money
    // changes. Success carries those changes out; any other result gives the lock up. Either way
    // the lock is settled before the client hears the result.
    if (result == success) {
        gamble_coins::gc_ApplyCoinLock(*p, index, name);
    } else {
        gamble_coins::gc_FreeCoinLock(*p, index);
    }
    Answer16(*p, answer, result, name);
}

} // namespace

// Tells the client whether he could join at this NPC and which seat is free. Nothing is reserved:
// the join request tests room and seat again, because another player may take them in between.
void HouseClientPackets::sp_NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t npc = PacketField<uint16_t>(packet, 2);
    // 9728 is the success code and survives only when no refusal below is chosen. Kind 0 and seat
    // 255 are what a refused player receives.
    uint16_t error = 9728;
    uint32_t kind = 0;
    uint8_t seat = 255;
    bool tooFar = false;
    CGambleObject* game = nullptr;
    // The order matters: HostedGame assigns game inside the chain, and the later branches
    // dereference it, so they must stay behind the null test. The seat is put back to 255 when the
    // search fails, whatever the search left in it.
    if (p.so_GetFieldMap() == nullptr) error = 9729;
    else if (LocksBusy(p)) error = 9730;
    else if (g_GambleHouseManager.ghm_FindGamer(GamblerNo(p)) != nullptr) error = 9736;
    else if ((game = HostedGame(p, npc, &tooFar)) == nullptr) error = 9732;
    else if (tooFar) error = 9735;
    else if (!game->go_CheckLevel(player::ObjectOps::Of(p).so_GetLevel(p))) error = 9737;
    else if (!game->go_CanEnter()) error = 9733;
    else if (!game->go_FindEmptySeat(&seat)) error = 9734, seat = 255;
    else kind = game->go_GetGameType();
    // One reply serves success and refusal alike, with the NPC handle echoed.
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 24);
    b.u16(error).u16(npc).u32(kind).u8(seat);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// Takes the player out of the gamble house to the map he came from. The checks that can refuse
// come first, then the game lets him go, and the link to the other map is last.
void HouseClientPackets::sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ(Player& p, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ";
    FUNCTION_TRACE(name);
    if (!ModeAllows(p) || !gamble_player::sp_IsInGambleHouse(p)) return Answer16(p, 3, 10241, name);
    // Ready to leave the map: he stops where he stands.
    p.so_mobile_StopHere();
    const uint32_t kind = GambleKind(p);
    // A game in state 2 or 3 holds the player: he gets 10259 and stays marked in it, since the
    // unmarking comes only later. A kind of 0, or a game that isn't found, doesn't stop him.
    if (kind != 0) {
        CGambleObject* game = g_GambleHouseManager.ghm_FindGame(GamblerNo(p), kind);
        if (game != nullptr && (game->go_GetGameState() == 2 || game->go_GetGameState() == 3))
            return Answer16(p, 3, 10259, name);
    }
    // An unknown map name gives a negative id and so a null row, which leads to the fallback at
    // the end.
    const Name3 previous = p.sp_LinkState().previousMap;
    const int32_t id = g_MapDataBox.mdb_IDFromName(previous);
    const MapInfo* row = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
    // The game lets him go before he leaves the map.
    gamble_player::sp_GambleUnmark(p);
    // The success answer goes ahead of so_LinkTo. The link names the previous map twice, as client
    // map and as map, and he arrives at the default point of that map's row.
    if (row != nullptr) {
        Answer16(p, 3, 10240, name);
        MapLinkRecord link{};
        link.mlr_SetClientMap(previous);
        link.mlr_SetMap(previous);
        link.mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(row)), int32_t(MapInfoWorldField::DefaultY(row)));
        if (!p.so_LinkTo(link, 6, 9))
            g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ - Linkto Fail", int(GamblerNo(p)));
        return;
    }
    // Without a row for the previous map there is no place to link to. He has already been
    // unmarked from his game, so he gets 10243 and is handed to Revive::sp_2Veskar.
    Answer16(p, 3, 10243, name);
    g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ - Linkto Fail", int(GamblerNo(p)));
    Revive::sp_2Veskar(p);
}

// Checks the wish against the level's limit and the player's money, sends it to the database, and
// notes the pending changes under a lock index. No coin or money is credited here; CoinAnswer does
// that when the database agrees.
void HouseClientPackets::sp_NC_GAMBLE_COIN_BUY_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_COIN_BUY_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint64_t wanted = PacketField<uint64_t>(packet, 2);
    // A purchase of 0 coins gets the same refusal as a player the exchange doesn't admit.
    if (!ExchangeAdmits(p) || wanted == 0) return Answer16(p, 16, kBuyRefused, name);
    // The greatest exchange depends on the level, and what he has exchanged so far is counted
    // against it. With a limit of 1000 and 400 used, a plain remainder would be 600, and a wish
    // for 601 would get kBuyOverRemaining.
    const uint32_t greatest = gamble_tables::MaxExchange(player::ObjectOps::Of(p).so_GetLevel(p));
    if (wanted > gamble_tables::RemainingExchange(greatest, PlayerMoney::sp_GetExchangedCoin(p)))
        return Answer16(p, 16, kBuyOverRemaining, name);
    gamble_tables::House house;
    uint64_t price = 0;
    // The multiplication is checked because wanted comes from the client as a full 64-bit number:
    // a wrapped product could look like a small price. At a coin price of 1000, 50 coins cost
    // 50000.
    if (!gamble_tables::HouseRow(&house) || !CheckedProduct(house.coinPrice, wanted, &price))
        return Answer16(p, 16, kBuyRefused, name);
    if (price > PlayerMoney::sp_GetMoney(p)) return Answer16(p, 16, kBuyNoMoney, name);
    // The request is given its failure answer, 47/16 with kBuyRefused, up front. That is why the
    // two early returns below send nothing themselves.
    ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{47, 16}, kBuyRefused});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 47, 17);
    // The start of the exchange day is worked out from the current time and the house row, then
    // sent with the level's limit behind the amounts.
    const uint32_t dayStart = uint32_t(gamble_tables::ExchangeDayStart(std::time(nullptr), house));
    b.u16(uint16_t(p.so_OwnHandle())).u32(GamblerNo(p)).u16(req.LockIndex()).bytes(&wanted, 8).bytes(&price, 8);
    b.u32(greatest).u32(dayStart);
    if (!req.Send(b.pb_Length())) return;
    // Stored only after the send succeeded, under the index the database will return. Amounts are
    // split into low and high 32-bit words: 5000000000 becomes 705032704 and 1. The sign gives the
    // direction, here coins in (1) and money out (-1).
    req.Locks().icl_StoreGBCoin(req.LockIndex(), uint32_t(wanted), uint32_t(wanted >> 32), 1, 1);
    req.Locks().icl_StoreMoney(req.LockIndex(), uint32_t(price), uint32_t(price >> 32), -1);
    req.Done();
}

// A result of 10248 applies the lock; whatever the result, it's passed on to the client as 47/16,
// the same command the request's refusals use.
void HouseGameDBPackets::sp_NC_GAMBLE_COIN_DB_BUY_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_COIN_DB_BUY_ACK");
    CoinAnswer(packet, n, kBuyOk, 16);
}

// The mirror of buying: coins are checked against what he can spend, and the money he gets is
// worked out from the coin price and the sell fee. The level's exchange limit plays no part.
void HouseClientPackets::sp_NC_GAMBLE_COIN_SELL_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_COIN_SELL_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint64_t sold = PacketField<uint64_t>(packet, 2);
    if (!ExchangeAdmits(p)) return Answer16(p, 20, kSellRefused, name);
    if (sold > gamble_coins::gc_SpendableCoins(p)) return Answer16(p, 20, kSellOverCoins, name);
    gamble_tables::House house;
    uint64_t money = 0;
    // A missing house row, or a sum SellMoney refuses, ends the sale before any lock is taken.
    if (!gamble_tables::HouseRow(&house) || !gamble_tables::SellMoney(house.coinPrice, house.sellFee, sold, &money))
        return Answer16(p, 20, kSellRefused, name);
    ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{47, 20}, kSellRefused});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 47, 21);
    b.u16(uint16_t(p.so_OwnHandle())).u32(GamblerNo(p)).u16(req.LockIndex()).bytes(&sold, 8).bytes(&money, 8);
    if (!req.Send(b.pb_Length())) return;
    // The signs are the reverse of buying: coins go out (-1) and money comes in (1), both waiting
    // for the answer with this lock index.
    req.Locks().icl_StoreGBCoin(req.LockIndex(), uint32_t(sold), uint32_t(sold >> 32), -1, 1);
    req.Locks().icl_StoreMoney(req.LockIndex(), uint32_t(money), uint32_t(money >> 32), 1);
    req.Done();
}

// A result of 10256 applies the lock; the client gets the result as 47/20.
void HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_SELL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::gds_NC_GAMBLE_COIN_DB_SELL_ACK");
    CoinAnswer(packet, n, kSellOk, 20);
}

// Finishes the use of a coin item. The packet holds the handle at 2, the character number at 4,
// eight bytes for the client at 8, the lock index at 16 and the result at 18.
void HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_USE_COINITEM_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::gds_NC_GAMBLE_COIN_DB_USE_COINITEM_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 20)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t index = PacketField<uint16_t>(packet, 16);
    const uint16_t result = PacketField<uint16_t>(packet, 18);
    // 1792 is the success result. The lock is settled before the item-use result goes out in both
    // branches, but only success adds 47/27 with the eight bytes copied unchanged from the packet.
    if (result == 1792) {
        gamble_coins::gc_ApplyCoinLock(*p, index, "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_COIN_DB_BUY_ACK");
        item_use::so_ply_ItemUseResultPacket(*p, result, 9);
        PacketBuilder<32> out;
        PacketBuild b(out, 47, 27);
        b.bytes(packet + 8, 8);
        LinkHandlers::AppendReply(*p, out, b.pb_Length(), name);
    } else {
        gamble_coins::gc_FreeCoinLock(*p, index);
        item_use::so_ply_ItemUseResultPacket(*p, result, 9);
    }
}

// Runs a chain of tests on the player, the field and the bag slot, then answers 10264. The slot
// number comes from the client, so it must be proved in range before the cell is read.
void HouseClientPackets::sp_NC_GAMBLE_COIN_USE_VIPCARD_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_COIN_USE_VIPCARD_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const uint8_t slot = uint8_t(packet[2]);
    if (!ModeAllows(p)) return Answer16(p, 14, 10265, name);
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* field = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    // A player without a map has no field row and is refused like one whose row has 0 in the
    // kItemDrop byte.
    if (field == nullptr || field[FieldListRow::kItemDrop] == 0) return Answer16(p, 14, 10270, name);
    uint32_t left = 0;
    // Abnormal state 326 blocks the card only while more than 1000 of it remains; a remainder of
    // exactly 1000 passes. left stays 0 for a player without the state.
    if (LocksBusy(p) || (abstate::ObjectOps::Of(p).so_AbstateRemain(p, 326, &left) && left > 1000))
        return Answer16(p, 14, 10265, name);
    const ItemBag& box = PlayerItems::OfPlayer(p).inventory.inventory;
    // Valid slots are 0 to capacity - 1. This test has to stand before ib_Cell, which is called
    // with the slot further down.
    if (int(slot) >= box.ib_Capacity()) {
        g_Assert.ac_AssertFail((std::string(name) + " : wrong slot").c_str(), slot);
        return Answer16(p, 14, 10265, name);
    }
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsLocked(ItemBoxType::Inventory, slot)) return Answer16(p, 14, 10269, name);
    const ItemInventoryCell& cell = box.ib_Cell(slot);
    // An empty cell gives a null entry without a lookup in the item table, and shares the refusal
    // of an item the table has no information for.
    const ItemDataBox::ItemEntry* entry = cell.iic_Item.ir_IsEmpty() ? nullptr : g_ItemDataBox[cell.iic_Item.ir_ItemID];
    if (entry == nullptr || entry->info == nullptr) {
        g_Assert.ac_AssertFail((std::string(name) + " : Try to use empty cell").c_str(), slot);
        return Answer16(p, 14, 10271, name);
    }
    if (DataBoxField::U32(entry->info, ItemInfoField::kType) != 5) return Answer16(p, 14, 10266, name);
    if (player::ObjectOps::Of(p).so_GetLevel(p) < DataBoxField::U32(entry->info, ItemInfoField::kRequiredLevel))
        return Answer16(p, 14, 10268, name);
    // A cell can hold an item number and still have no kind or a lot of 0; such an item counts as
    // absent and gets 10271.
    if (cell.iic_Kind == nullptr || cell.iic_GetLot() == 0) {
        g_Assert.ac_AssertFail((std::string(name) + " : Try to use lot 0 item").c_str(), slot);
        return Answer16(p, 14, 10271, name);
    }
    // Showing the card changes nothing on the server.
    Answer16(p, 14, 10264, name);
}

// Sets the count of exchanged coins the database reports. This packet carries no handle, so the
// player is found by character number, and the number is compared once more before his count is
// changed.
void HouseGameDBPackets::gds_NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::gds_NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 14)) return;
    const uint32_t charNo = PacketField<uint32_t>(packet, 2);
    Player* p = LinkHandlers::PresentByCharNo(charNo);
    if (p == nullptr || p->so_IsDead() || GamblerNo(*p) != charNo) return;
    // The count is set first and so_Gamble_ChangeExchangedCoin called after it, the same order as
    // in the exchange-day reset.
    PlayerMoney::sp_SetExchangedCoin(*p, PacketField<uint64_t>(packet, 6));
    gamble_coins::so_Gamble_ChangeExchangedCoin(*p);
}

// Takes over the coin count (at 8) and the exchanged count (at 16) from the world manager and
// reports them to the client as 4/222.
void HouseWorldManagerPackets::wms_GambleCharCoinData(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_Gamble_CharCoinData";
    FUNCTION_TRACE("WorldManagerSession::wms_GambleCharCoinData");
    if (!PacketHasLength(name, n, 24)) return;
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(PacketField<uint16_t>(packet, 2));
    // The handle may belong to another kind of object; the kind test is what makes the static_cast
    // below valid.
    if (o == nullptr || o->so_IsDead() || o->so_ObjectType() != ObjectKind::Player) return;
    Player& p = static_cast<Player&>(*o);
    PlayerMoney::sp_SetCoin(p, PacketField<uint64_t>(packet, 8));
    PlayerMoney::sp_SetExchangedCoin(p, PacketField<uint64_t>(packet, 16));
    PacketBuilder<32> out;
    PacketBuild b(out, 4, 222);
    // Read after both setters, so the remaining exchange already reflects the new exchanged count.
    // The client gets this remainder and not the exchanged count itself.
    const uint64_t coins = PlayerMoney::sp_GetCoin(p), remaining = gamble_tables::RemainingExchange(p);
    b.bytes(&coins, 8).bytes(&remaining, 8);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// Stores the map name that the exit handler later uses to send him back. The length of 20 leaves
// 12 bytes for the name, which starts at offset 8.
void HouseWorldManagerPackets::wms_NC_GAMBLE_ZONE_PREVMAPNAME_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GAMBLE_ZONE_PREVMAPNAME_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 20)) return;
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(PacketField<uint16_t>(packet, 2));
    if (o == nullptr || o->so_IsDead() || o->so_ObjectType() != ObjectKind::Player) return;
    Name3 previous;
    std::memcpy(previous.fn_Bytes, packet + 8, sizeof previous.fn_Bytes);
    static_cast<Player&>(*o).so_ply_SetPreviousMap(previous);
}

// 47/9, the exchange-day reset: a player with a pending request asks the
// database for his count; every other player's count starts again at 0.
void HouseWorldManagerPackets::NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_GambleExchangedCoinReset";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    // The visitor captures nothing, so the value reaches it through the context pointer.
    uint32_t value = PacketField<uint32_t>(packet, 2);
    WorldService::Get().som_ForEachPlayer(
        [](Player& p, void* c) {
            const uint32_t v = *static_cast<uint32_t*>(c);
            // An exchange still under way may be changing the count, so setting 0 here could lose
            // it; the database is asked instead. LocksBusy is also true for a player without a
            // lock list, who therefore takes this branch too.
            if (LocksBusy(p)) {
                PacketBuilder<32> out;
                PacketBuild b(out, 47, 10);
                b.u32(GamblerNo(p)).u32(v);
                if (LinkHandlers::SetLength(out, b.pb_Length(),
                                            "OrvelObjectClass::OrvelPlayer::NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ"))
                    GameDBLinks().sls_SendPacket(out);
            } else {
                PlayerMoney::sp_SetExchangedCoin(p, 0);
                gamble_coins::so_Gamble_ChangeExchangedCoin(p);
            }
            return true;
        },
        &value);
}

// --- the dice tables ---

void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "CGambleDiceTaiSaiObject::sp_NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t npc = PacketField<uint16_t>(packet, 2);
    const uint8_t seat = uint8_t(packet[4]), mark = uint8_t(packet[5]);
    // A refusal has the code followed by 48 zero bytes, 50 in all, which the 64-byte builder
    // holds.
    auto refuse = [&](uint16_t code) {
        PacketBuilder<64> out;
        PacketBuild b(out, 47, 101);
        b.u16(code);
        uint8_t zeros[48] = {};
        b.bytes(zeros, sizeof zeros);
        LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
    };
    bool tooFar = false;
    CGambleObject* game = nullptr;
    if (p.so_GetFieldMap() == nullptr) return refuse(9745);
    if (LocksBusy(p)) return refuse(9746);
    // A player already in a game is turned away before the NPC is looked up, so he can't be
    // entered in two games at once.
    if (!gamble_player::sp_IsNotGambling(p)) return refuse(9755);
    if ((game = HostedGame(p, npc, &tooFar)) == nullptr) return refuse(9747);
    if (tooFar) return refuse(9748);
    if (!game->go_CanEnter()) return refuse(9749);
    // The seat is the client's number. The base go_IsEmptySeat returns false for a number past the
    // seat list, so such a seat is refused here like a taken one.
    if (!game->go_IsEmptySeat(seat)) return refuse(9750);
    // The mark is stored before the game sends its information and enters him, so both steps run
    // with it in place.
    gamble_player::sp_SetStandMark(p, mark);
    // The three steps run in order and 9744 means go on. The base bodies return other codes (9751
    // and 7304), so a game that doesn't override them ends the join here. The handler sends no
    // refusal of its own from this point.
    if (game->go_SendGameInfo(p) != 9744) return;
    game->GDTSO_SendTaiSaiBettingInfo(p);
    if (game->GDTSO_DiceTaiSai_Enter(p) != 9744) return;
    // The broadcast is not among the operations of CGambleObject, hence the cast. It comes last,
    // so the others hear of him only once he has been entered.
    if (auto* table = dynamic_cast<CGambleDiceTaiSaiObject*>(game)) table->GDTSO_DiceTaiSai_BroadEnter(p);
}

// Takes a player away from his dice table, or marks him as leaving when the table answers 9767.
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_LEAVE_REQ(Player& p, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ";
    FUNCTION_TRACE(name);
    if (p.so_GetFieldMap() == nullptr) return Answer16(p, 105, 9761, name);
    if (LocksBusy(p)) return Answer16(p, 105, 9762, name);
    // A player not gambling at kind 1 and a game that is no dice table both end as a null table
    // and get 9763.
    auto* table = gamble_player::sp_IsGambling(p, 1)
                      ? dynamic_cast<CGambleDiceTaiSaiObject*>(g_GambleHouseManager.ghm_FindGame(GamblerNo(p), 1))
                      : nullptr;
    if (table == nullptr) return Answer16(p, 105, 9763, name);
    const uint16_t code = table->GDTSO_DiceTaiSai_Out(p);
    // With 9767 the leave byte is set to 1 before anyone is told. The player gets his answer
    // first; then 9760 and 9767 are broadcast, the last argument being true for 9767 alone. Other
    // codes reach only the player.
    if (code == 9767) table->GDTSO_SetDiceTaiSaiGameLeaveInfo(p, 1);
    Answer16(p, 105, code, name);
    if (code == 9760 || code == 9767) table->GDTSO_DiceTaiSai_BroadOut(&p, uint16_t(p.so_OwnHandle()), code == 9767);
}

// Passes a bet to the table and answers with its code; an accepted bet is then shown to the table.
// The tag is not interpreted, only echoed, so the client can match the answer to its request.
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_DICE_TAISAI_BETTING_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    const uint32_t kind = PacketField<uint32_t>(packet, 2), stake = PacketField<uint32_t>(packet, 6);
    const uint16_t tag = PacketField<uint16_t>(packet, 10);
    uint16_t code = 9776;
    CGambleDiceTaiSaiObject* table = nullptr;
    // Each branch overwrites the starting code, so 9776 can only come from the table itself. That
    // is why table needs no null test after the check for 9776 below.
    if (p.so_GetFieldMap() == nullptr) code = 9777;
    else if (LocksBusy(p)) code = 9778;
    else if (!gamble_player::sp_IsGambling(p, 1) ||
             (table = dynamic_cast<CGambleDiceTaiSaiObject*>(g_GambleHouseManager.ghm_FindGame(GamblerNo(p), 1))) ==
                 nullptr)
        code = 9779;
    else code = table->GDTSO_DiceTaiSai_Betting(p, kind, stake);
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 114);
    b.u16(code).u16(tag);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
    if (code != 9776) return;
    // The bettor has his answer before the broadcasts start. A bet uses timer argument 0 and
    // command 115, a cancelled bet 1 and 118.
    table->GDTSO_DiceTaiSai_BroadSetTimer(0);
    table->GDTSO_DiceTaiSai_BroadBetting(p, 115, kind, stake);
}

// Follows the same course as placing a bet, with its own codes: 9792 is success and again comes
// only from the table, so table is set whenever the broadcasts are reached.
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_CANCEL_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    const uint32_t kind = PacketField<uint32_t>(packet, 2), stake = PacketField<uint32_t>(packet, 6);
    const uint16_t tag = PacketField<uint16_t>(packet, 10);
    uint16_t code = 9792;
    CGambleDiceTaiSaiObject* table = nullptr;
    if (p.so_GetFieldMap() == nullptr) code = 9793;
    else if (LocksBusy(p)) code = 9794;
    else if (!gamble_player::sp_IsGambling(p, 1) ||
             (table = dynamic_cast<CGambleDiceTaiSaiObject*>(g_GambleHouseManager.ghm_FindGame(GamblerNo(p), 1))) ==
                 nullptr)
        code = 9796;
    else code = table->GDTSO_DiceTaiSai_BettingCancel(p, kind, stake);
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 117);
    b.u16(code).u16(tag);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
    if (code != 9792) return;
    table->GDTSO_DiceTaiSai_BroadSetTimer(1);
    table->GDTSO_DiceTaiSai_BroadBetting(p, 118, kind, stake);
}

// Hands the database's money results of a roll to the table that asked, found by its host NPC.
void HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK";
    FUNCTION_TRACE(name);
    constexpr int kHead = 2 + 2 + 4 + 2 + 4 + 2;
    if (!PacketHasLength(name, n, kHead)) return;
    const uint16_t result = PacketField<uint16_t>(packet, 2);
    const uint32_t gameNo = PacketField<uint32_t>(packet, 4);
    const uint16_t npc = PacketField<uint16_t>(packet, 8);
    const uint32_t regNo = PacketField<uint32_t>(packet, 10);
    const uint16_t count = PacketField<uint16_t>(packet, 14);
    // The head is 16 bytes and count records must follow within n. Without this test a wrong count
    // would make the table read past the packet. A count of 0 passes and gives an empty list.
    if (kHead + int(count) * int(sizeof(TaiSaiMoneyResult)) > n) {
        g_Assert.ac_AssertFail((std::string(name) + " : count past the packet").c_str(), n);
        return;
    }
    OrvelObjectClass::OrvelObject* host = g_OrvelObjectManager.som_GetObject(npc);
    // A handle can pass to another object, so the registration number must match too; otherwise
    // the results could reach a table they weren't made for.
    if (host == nullptr || host->so_GetRegistNumber() != regNo || host->so_GetFieldMap() == nullptr) return;
    auto* table = dynamic_cast<CGambleDiceTaiSaiObject*>(g_GambleHouseManager.ghm_FindByHandle(npc));
    if (table == nullptr) return;
    // The records are read in place, not copied, so the layout of TaiSaiMoneyResult has to stay
    // equal to the packet's, and the pointer is good only as long as the packet is.
    table->GDTSO_DiceTaiSai_DatabaseAnswer(result, gameNo, reinterpret_cast<const TaiSaiMoneyResult*>(packet + kHead),
                                           int(count));
}

// Asks the database for the full ranking; a refusal uses 47/110 with a count of 0, the same
// command and shape as the later answer.
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ(Player& p, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ";
    FUNCTION_TRACE(name);
    auto refuse = [&](uint16_t code) {
        PacketBuilder<16> out;
        PacketBuild b(out, 47, 110);
        b.u16(code).u8(0);
        LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
    };
    if (p.so_GetFieldMap() == nullptr) return refuse(9873);
    if (!gamble_player::sp_IsGambling(p, 1)) return refuse(9875);
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 108);
    // Handle and character number travel with the request so that the answer can be matched to the
    // same character.
    b.u16(uint16_t(p.so_OwnHandle())).u32(GamblerNo(p));
    if (LinkHandlers::SetLength(out, b.pb_Length(), name)) GameDBLinks().sls_SendPacket(out);
}

void HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK";
    FUNCTION_TRACE(name);
    constexpr int kHead = 2 + 2 + 2 + 4 + 1, kEntry = 24;
    if (!PacketHasLength(name, n, kHead)) return;
    const uint16_t result = PacketField<uint16_t>(packet, 2);
    const uint8_t count = uint8_t(packet[10]);
    // The head is 11 bytes and an entry 24, so 20 entries need 11 + 480 = 491 bytes. Shorter
    // packets are reported and dropped.
    if (kHead + int(count) * kEntry > n) {
        g_Assert.ac_AssertFail((std::string(name) + " : count past the packet").c_str(), n);
        return;
    }
    Player* p = LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, 4), PacketField<uint32_t>(packet, 6));
    if (p == nullptr || p->so_GetFieldMap() == nullptr) return;
    PacketBuilder<> out;
    PacketBuild b(out, 47, 110);
    // Tested again because the player may have left the table while the database worked. He then
    // gets 9890 and no entries; a failed result is passed on, also with a count of 0.
    if (!gamble_player::sp_IsGambling(*p, 1)) {
        b.u16(9890).u8(0);
    } else if (result != 9872) {
        b.u16(result).u8(0);
    } else {
        b.u16(result).u8(count).bytes(packet + kHead, int32_t(count) * kEntry);
    }
    LinkHandlers::AppendReply(*p, out, b.pb_Length(), name);
}

// Answers from the house manager's own ranking, without asking the database.
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ(Player& p, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ";
    FUNCTION_TRACE(name);
    // The largest answer is 3 bytes of code and count plus 20 entries of 24, or 483 bytes, so 1024
    // is enough. A larger kRankMax needs this size looked at again.
    PacketBuilder<1024> out;
    PacketBuild b(out, 47, 112);
    if (p.so_GetFieldMap() == nullptr) {
        b.u16(9889).u8(0);
    } else if (!gamble_player::sp_IsGambling(p, 1)) {
        b.u16(9890).u8(0);
    } else {
        GambleHouseManager::RankEntry entries[GambleHouseManager::kRankMax];
        uint8_t count = 0;
        const uint16_t code = g_GambleHouseManager.ghm_GetCurrentRank(entries, &count);
        b.u16(code).u8(count);
        // Name and wins are written field by field, 20 + 4 bytes, the same entry size the full
        // ranking uses.
        for (int i = 0; i < count; ++i) b.bytes(entries[i].name, 20).u32(entries[i].wins);
    }
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}
