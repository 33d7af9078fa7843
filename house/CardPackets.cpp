// Department 49: a player's requests on his card collection and the
// database's answers. Every answer goes only to the character it names.
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "house/CardCollection.h"
#include "house/CollectCardTables.h"
#include "house/HousePacketHandlers.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;
using namespace CardCollection;

// Result codes of 49/11. kCellLocked also answers a request that could not be opened or sent.
constexpr uint16_t kRegistered = 11152, kNoCardItem = 11153, kNotOpenedCard = 11154, kCellLocked = 11155,
                   kItemUnknown = 11156, kNoCard = 11157;
// Result codes of 49/15.
constexpr uint16_t kBookmarkSet = 11168, kNotInAlbum = 11169;
// Result codes of 49/19. kRewardAlready covers a reward still waiting for its answer as well as
// one taken.
constexpr uint16_t kRewardGranted = 11176, kRewardAlready = 11177, kRewardItemUnknown = 11178, kNoReward = 11179,
                   kRewardCondition = 11180;
// Compared with the item's class; registration accepts no other.
constexpr uint8_t kOpenedCardKind = 31;
constexpr int kNameBytes = 20;

// The builder name given with the refusals the zone decides by itself, for registration, bookmarks
// and rewards alike.
const char* const kZoneOwn = "OrvelObjectClass::OrvelPlayer::so_ply_CollectCardOpen";

uint32_t CharNo(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// True means the packet was handed to the link, not that the database accepted it. Callers that
// keep a note of the request must do so only on true.
bool SendToDatabase(ProtocolPacket& out, int n, const char* builder) {
    if (!LinkHandlers::SetLength(out, n, builder)) return false;
    if (GameDBLinks().sls_GetSession() == nullptr) {
        g_Assert.ac_AssertFail((std::string(builder) + " : no database link").c_str(), n);
        return false;
    }
    GameDBLinks().sls_SendPacket(out);
    return true;
}

// 49/11 refusal {registration number, code}; the zone's own carry zeros.
void RegistRefused(Player& p, uint64_t regNo, uint16_t code, const char* builder) {
    PacketBuilder<32> out;
    PacketBuild b(out, 49, 11);
    b.bytes(&regNo, 8).u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), builder);
}

// Serves both the zone's refusals and the database's result, and repeats the slot and card of the
// request.
void BookmarkAnswer(Player& p, BookmarkEntry mark, uint16_t code, const char* builder) {
    PacketBuilder<32> out;
    PacketBuild b(out, 49, 15);
    b.u16(mark.slot).u16(mark.cardID).u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), builder);
}

void RewardAnswer(Player& p, uint16_t rewardID, uint16_t code, const char* builder) {
    PacketBuilder<32> out;
    PacketBuild b(out, 49, 19);
    b.u16(rewardID).u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), builder);
}

// 49/3 and 49/4 relayed as 49/5 and 49/6: {name, A, B, count, entries},
// the count's entries inside the packet.
void RelayPeeping(const NETCOMMAND* packet, int n, uint32_t command, int width) {
    const char* name = "GameDBSession::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK";
    // 36 bytes: command, character number, handle, name, A, B and count. The count is the last
    // field, at offset 34.
    constexpr int kHead = 2 + 4 + 2 + kNameBytes + 2 + 4 + 2;
    if (!PacketHasLength(name, n, kHead)) return;
    const uint16_t count = PacketField<uint16_t>(packet, kHead - 2);
    // The first check covers the head alone. Three album entries of 11 bytes need 36 + 33 = 69
    // bytes; a shorter packet is reported and dropped before anything is copied.
    if (kHead + int(count) * width > n) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK : count past the packet", n);
        return;
    }
    // The player may have left while the database worked, so the handle must still belong to the
    // same character number; otherwise the answer is dropped.
    Player* p = LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    PacketBuilder<> out;
    PacketBuild b(out, 49, command);
    // Starts at the name, offset 8, so the character number and handle used for routing are not
    // passed to the client.
    b.bytes(packet + 8, kHead - 8 + int(count) * width);
    LinkHandlers::AppendReply(*p, out, b.pb_Length(), name);
}

} // namespace

void HouseClientPackets::sp_NC_COLLECT_PEEPING_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_COLLECT_PEEPING_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 2 + kNameBytes)) return;
    // The name field may be full with no zero at its end; the extra zeroed byte ends it.
    char target[kNameBytes + 1] = {};
    std::memcpy(target, packet + 2, kNameBytes);
    PacketBuilder<64> out;
    PacketBuild b(out, 49, 2);
    b.u32(CharNo(p)).u16(uint16_t(p.so_GetHandle())).text(target, kNameBytes);
    SendToDatabase(out, b.pb_Length(), name);
}

void HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("GameDBSession::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK");
    RelayPeeping(packet, n, 5, int(sizeof(AlbumEntry)));
}

void HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("GameDBSession::gds_NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK");
    RelayPeeping(packet, n, 6, int(sizeof(BookmarkEntry)));
}

// Checks the opened card in the given slot and asks the database to register it. Nothing in the
// album changes here: the card's data waits in the lock entry until gds_NC_COLLECT_REGIST_ACK
// applies or frees it.
void HouseClientPackets::sp_NC_COLLECT_CARDREGIST_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_COLLECT_CARDREGIST_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const uint8_t slot = uint8_t(packet[2]);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag& box = items.inventory.inventory;
    // The slot comes from the client and must be checked before it indexes the bag.
    if (int(slot) >= box.ib_Capacity()) return RegistRefused(p, 0, kNoCardItem, kZoneOwn);
    const ItemInventoryCell& cell = box.ib_Cell(slot);
    const ItemRecord& item = cell.iic_Item;
    if (item.ir_IsEmpty() || cell.iic_Kind == nullptr) return RegistRefused(p, 0, kNoCardItem, kZoneOwn);
    if (ItemAttributeClassContainer::Get()[item.ir_ItemID].iac_ItemClass() != kOpenedCardKind)
        return RegistRefused(p, 0, kNotOpenedCard, kZoneOwn);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    const uint16_t location = Loc::icl_Make(ItemBoxType::Inventory, slot);
    // A cell held by another pending request is refused, so one card cannot serve two requests at
    // once.
    if (locks == nullptr || locks->icl_IsLocked(location)) return RegistRefused(p, 0, kCellLocked, kZoneOwn);
    // Checked before the index name is looked up, as both the card row and the title are found by
    // that name.
    if (g_ItemDataBox[item.ir_ItemID] == nullptr) return RegistRefused(p, 0, kItemUnknown, kZoneOwn);
    const char* itemName = g_ItemDataBox.idb_GetIndexName(item.ir_ItemID);
    const card::CollectCard* row = g_CollectCardTables.cct_CardByItemIndex(itemName);
    if (row == nullptr) return RegistRefused(p, 0, kNoCard, kZoneOwn);

    uint32_t value = 0;
    // The value is in attribute bytes 0 to 3 and the star in byte 4, as card opening writes them.
    std::memcpy(&value, item.ir_Attr, 4);
    const uint8_t star = item.ir_Attr[4];
    const card::CollectCardTitle* title = g_CollectCardTables.cct_Title(itemName);
    // A card without a title still registers; kNoTitle later makes so_ply_CardRegist leave the
    // counters alone.
    const uint32_t counter = title != nullptr ? title->titleCounter : CollectCardTables::kNoTitle;

    ItemDB::Request req(p, 1, name, {{0, 0}, 0});
    if (!req.Ok()) return RegistRefused(p, 0, kCellLocked, kZoneOwn);
    PacketBuild b(req.Packet(), 49, 9);
    // The lock index travels with the request, and the answer brings it back at offset 8 to find
    // the same lock entry.
    b.u32(CharNo(p)).u16(uint16_t(p.so_GetHandle())).u16(req.LockIndex()).bytes(&item.ir_RegNo, 8);
    b.u8(slot).u16(row->cardID).u8(star).u32(value).u16(0);
    if (!req.Send(b.pb_Length())) return RegistRefused(p, 0, kCellLocked, kZoneOwn);
    // Filled in only after a successful send; it holds what the album needs once the database
    // agrees.
    req.Locks().icl_CardRegist(req.LockIndex(), location, location, row->cardID, value, star, &counter);
    req.Done();
}

void HouseGameDBPackets::gds_NC_COLLECT_REGIST_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_COLLECT_REGIST_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 20)) return;
    // Handle and character number are both checked, so an answer for a character who has gone
    // touches no one else's locks.
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    const uint16_t index = PacketField<uint16_t>(packet, 8);
    const uint16_t code = PacketField<uint16_t>(packet, 18);
    if (code == kRegistered) {
        // Success sends no 49/11 from here; applying the lock entry completes the registration.
        ItemDB::Apply(*p, index, name);
        return;
    }
    // The lock is given up before the refusal goes out, with the database's own code and
    // registration number.
    ItemDB::Free(*p, index);
    RegistRefused(*p, PacketField<uint64_t>(packet, 10), code, name);
}

void HouseClientPackets::sp_NC_COLLECT_BOOKMARK_REGIST_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_COLLECT_BOOKMARK_REGIST_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const BookmarkEntry mark{PacketField<uint16_t>(packet, 2), PacketField<uint16_t>(packet, 4)};
    // Card 0xFFFF clears the bookmark, so it needs no album entry; any other card must already be
    // registered.
    if (mark.cardID != 0xFFFF && CardCollection::Of(p).album.cca_Find(mark.cardID) == nullptr)
        return BookmarkAnswer(p, mark, kNotInAlbum, kZoneOwn);
    PacketBuilder<32> out;
    PacketBuild b(out, 49, 13);
    b.u32(CharNo(p)).u16(uint16_t(p.so_GetHandle())).u16(mark.slot).u16(mark.cardID);
    // The zone's bookmarks stay as they are until the database answers.
    SendToDatabase(out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_CreateItemByAdmin");
}

void HouseGameDBPackets::gds_NC_COLLECT_BOOKMARK_REGIST_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_COLLECT_BOOKMARK_REGIST_DB_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 14)) return;
    Player* p = LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    const BookmarkEntry mark{PacketField<uint16_t>(packet, 8), PacketField<uint16_t>(packet, 10)};
    const uint16_t code = PacketField<uint16_t>(packet, 12);
    // The copy changes only on this code, while the client is told the result whatever it is.
    if (code == kBookmarkSet) so_ply_CardBookmarkRegist(*p, mark);
    BookmarkAnswer(*p, mark, code, "GameDBSession::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK");
}

void HouseClientPackets::sp_NC_COLLECT_REWARD_REQ(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_COLLECT_REWARD_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t rewardID = PacketField<uint16_t>(packet, 2);
    const uint16_t itemID = PacketField<uint16_t>(packet, 4);
    PlayerCards& cards = CardCollection::Of(p);
    // The second test stops a repeated request while the first is still unanswered, when the taken
    // list does not yet show it.
    if (cards.rewards.ccr_Taken(rewardID) || cards.rewardsAsked.count(rewardID) != 0)
        return RewardAnswer(p, rewardID, kRewardAlready, kZoneOwn);
    if (g_ItemDataBox[itemID] == nullptr) return RewardAnswer(p, rewardID, kRewardItemUnknown, kZoneOwn);
    // The row must match both the reward and the item's name, so the client cannot pair a reward
    // with an item of its choice.
    const card::CollectCardReward* row = g_CollectCardTables.cct_Reward(rewardID, g_ItemDataBox.idb_GetIndexName(itemID));
    if (row == nullptr) return RewardAnswer(p, rewardID, kNoReward, kZoneOwn);
    // Judged on the zone's own album, not on anything the client sent.
    if (!cards.album.cca_IsRewardCondition(*row)) return RewardAnswer(p, rewardID, kRewardCondition, kZoneOwn);

    ItemRecord item;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, itemID, ItemCreation::ScriptReward, uint32_t(own.zone), uint32_t(own.world));
    ItemAttributeClassContainer::Get()[itemID].iac_ApplyOption(itemID, item, "-o");
    PacketBuilder<256> out;
    PacketBuild b(out, 49, 17);
    // The finished item goes as raw bytes of the whole record, so its layout is part of this
    // packet's format.
    b.u32(CharNo(p)).u16(uint16_t(p.so_GetHandle())).u16(rewardID).bytes(&item, int32_t(sizeof item));
    // Noted only when sent. A reward noted without a request on its way would get no answer to
    // remove it, and later tries would be refused with kRewardAlready.
    if (SendToDatabase(out, b.pb_Length(), name)) cards.rewardsAsked.insert(rewardID);
}

void HouseGameDBPackets::gds_NC_COLLECT_REWARD_DB_REQ(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_COLLECT_REWARD_DB_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    const uint16_t rewardID = PacketField<uint16_t>(packet, 8);
    const uint16_t code = PacketField<uint16_t>(packet, 10);
    PlayerCards& cards = CardCollection::Of(*p);
    // Removed whatever the code, so a reward the database refused can be asked for again.
    cards.rewardsAsked.erase(rewardID);
    // The check keeps a repeated answer from listing the reward twice.
    if (code == kRewardGranted && !cards.rewards.ccr_Taken(rewardID)) cards.rewards.entries.push_back(rewardID);
    RewardAnswer(*p, rewardID, code, "GameDBSession::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK");
}
