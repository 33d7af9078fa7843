// The quest engine's hooks answered from the bound player: his facts, his
// inventory, the links, the item database road of the reward request, his
// promotions and his map's films.
#include <cstdio>
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "item/GroundItem.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemTableRows.h"
#include "item/PlayerMoney.h"
#include "itemfeature/ChestOpen.h"
#include "mob/NPCConversation.h"
#include "player/CharacterTitle.h"
#include "player/ClassChange.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "script/CQuestData.h"
#include "script/CQuestZone.h"
#include "script/ScriptService.h"
#include "server/AnnounceSystem.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "world/FieldMap.h"
#include "world/JobDungeonRing.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

// Used for the bag, the lock tests and the cell locations of the reward alike, so that all of them
// speak of the same box.
constexpr uint8_t kQuestInventory = ItemBoxType::Inventory;
constexpr const char* kQuestRewardTooLong = "CQuestZone::Send_NC_QUEST_DB_DONE_REQ : Packet Too Long";
// The reward request's head and one item entry.
constexpr int kQuestRewardHead = 85, kQuestRewardEntry = 38;

// Sums the item's quantity over the inventory's cells, locked ones only when asked.
uint64_t QuestInventoryLot(OrvelObjectClass::OrvelPlayer& p, uint16_t itemID, bool withLocked) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* box = items.inventory.ci_Box(kQuestInventory);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A player without this bag holds nothing, so the sum is 0.
    if (box == nullptr) return 0;
    uint64_t n = 0;
    for (int s = 0; s < box->ib_Capacity(); ++s) {
        const ItemRecord& item = box->ib_Cell(s).iic_Item;
        if (item.ir_IsEmpty() || item.ir_ItemID != itemID) continue;
        // A missing lock list is treated as if every cell were locked, which makes the sum 0
        // rather than a guess. All callers here pass false and so count only what is free to be
        // used.
        if (!withLocked && (locks == nullptr || locks->icl_IsLocked(kQuestInventory, uint16_t(s)))) continue;
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[itemID];
        // A lot item adds the quantity stored in its cell, any other item adds 1 per cell: lots of
        // 30 and 12 give 42, three single pieces give 3. The sum has 64 bits, so callers with
        // narrower types must limit it themselves.
        n += kind.iac_IsLotItem() ? kind.iac_GetLot(item) : 1;
    }
    return n;
}

} // namespace

void CQuestZone::ToClient(ProtocolPacket& packet, bool direct) {
    if (player_ == nullptr) return;
    // The caller chooses between the player's output batch and his ordinary packet sink. If the
    // chosen one is null the packet is dropped without notice.
    PacketContainerBase* sink = direct ? player_->so_GetOutputBatch() : player_->so_GetPacketSink();
    if (sink != nullptr) sink->pcb_Append(player_, packet);
}

// The result is handed back so that a caller can tell when a request did not go out. The log and
// world manager links below discard theirs.
bool CQuestZone::ToGameDB(ProtocolPacket& packet) { return GameDBLinks().sls_SendPacket(packet); }
void CQuestZone::ToGameLog(ProtocolPacket& packet) { GameLogLinks().sls_SendPacket(packet); }
void CQuestZone::ToWorldManager(ProtocolPacket& packet) { WorldManagerLinks().sls_SendPacket(packet); }

void CQuestZone::EndTalk() {
    if (player_ != nullptr) NPCConversation::sp_EndOfTrade(*player_, true);
}

void CQuestZone::RaiseClockWork() {
    if (player_ != nullptr) player_->sp_RaiseRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkQuestClock);
}

uint32_t CQuestZone::NowTick() const { return ServerTick::Now(); }
// With no player bound the handle is 0, as are the character and user numbers below, so these can
// be asked at any time.
uint16_t CQuestZone::Handle() const { return player_ != nullptr ? uint16_t(player_->so_GetHandle()) : 0; }
uint32_t CQuestZone::CharNo() const {
    return player_ != nullptr ? player::ObjectOps::Of(*player_).sp_GetCharNo(*player_) : 0;
}
uint32_t CQuestZone::UserNo() const {
    return player_ != nullptr ? player::ObjectOps::Of(*player_).sp_GetUserNo(*player_) : 0;
}
uint8_t CQuestZone::OwnZone() const { return uint8_t(TheZoneServer().zs_MyServerInfo().zone); }

uint8_t CQuestZone::RaceGenderByte() {
    const PlayerState* s = player_ != nullptr ? PlayerState::Of(*player_) : nullptr;
    // Without a player or his state the byte is 0, which the race and gender methods below then
    // read as race 0 and gender 0.
    return s != nullptr ? uint8_t(s->shape & 0xFFu) : 0;
}

bool CQuestZone::InRaid() {
    // 0xFFFF is the raid number of a player who is in no raid.
    return player_ != nullptr && player::ObjectOps::Of(*player_).so_GetRaidNo(*player_) != 0xFFFF;
}

bool CQuestZone::SameSpecies(uint16_t a, uint16_t b, uint8_t column) {
    // Only columns 0 to 3 are passed to the mob data; a higher one is simply no match and the
    // lookup is not made.
    return column < 4 && g_MobDataBox.mdb_IsSameSpecies(a, b, column) != 0;
}

uint64_t CQuestZone::ItemLotAll(uint16_t itemID) {
    // Takes the item code's own total instead of QuestInventoryLot, which leaves out locked cells,
    // so this number and GetQuestPlayerItemLot need not agree.
    return player_ != nullptr ? ItemDestroy::sp_GetItemInvenLot(*player_, itemID) : 0;
}

bool CQuestZone::DropQuestItem(uint16_t itemID, OrvelObjectClass::OrvelObject* monster) {
    if (player_ == nullptr || monster == nullptr) return false;
    return GroundItem::sp_QuestItemGet(*player_, itemID, *monster);
}

bool CQuestZone::DestroyItem(uint16_t itemID, uint32_t quantity) {
    if (player_ == nullptr) return false;
    const uint64_t held = QuestInventoryLot(*player_, itemID, false);
    // 0xFFFFFFFF is not a quantity but asks for everything the player holds.
    const bool all = quantity == 0xFFFFFFFFu;
    // Refuses before anything is touched: with 5 held and 6 wanted nothing is destroyed. Only
    // unlocked cells count as held, and asking for everything when nothing is held fails too.
    if (held == 0 || (!all && held < quantity)) return false;
    // The call takes a signed quantity, so the value is held to 0x7FFFFFFF; a plain cast of
    // 0x80000000 would come out negative.
    return ItemDestroy::sp_DestroyItemB(*player_, itemID, all ? 0 : int32_t(quantity > 0x7FFFFFFFu ? 0x7FFFFFFFu : quantity));
}

bool CQuestZone::MakeItem(uint16_t itemID, uint32_t quantity) {
    return player_ != nullptr && ItemCreate::sp_MakeItem(*player_, ItemCreation::Reward, itemID, quantity);
}

uint32_t CQuestZone::UsableInventory() {
    if (player_ == nullptr) return 0;
    PlayerItems& items = PlayerItems::OfPlayer(*player_);
    const ItemBag* box = items.inventory.ci_Box(kQuestInventory);
    return box != nullptr ? uint32_t(box->ib_UsableSize(&items.owner)) : 0;
}

bool CQuestZone::LockListBusy() {
    InventoryLocking::InventoryCellLockList* locks = player_ != nullptr ? ItemDB::LockListOf(*player_) : nullptr;
    // No player or no lock list counts as busy, so a caller who waits for a free list does not go
    // ahead without one.
    return locks == nullptr || locks->icl_IsBusy();
}

bool CQuestZone::ApplyLocks(uint16_t lockIndex) {
    // The lock index ties the database's answer to what SendRewardRequest stored under it: the
    // money, the experience, fame and title, and the items.
    return player_ != nullptr && ItemDB::Apply(*player_, lockIndex, "CQuestZone::Recv_NC_ITEMDB_QUESTREWARD_ACK");
}

void CQuestZone::FreeLocks(uint16_t lockIndex) {
    if (player_ != nullptr) ItemDB::Free(*player_, lockIndex);
}

void CQuestZone::CountQuestDone() {
    if (player_ != nullptr) WithTitles(*player_, [](CCharacterTitleZone& t) { t.CountQuestDone(); });
}

uint8_t CQuestZone::FirstJobChange() { return player_ != nullptr ? ClassChange::so_ply_FirstJobChange(*player_) : 0; }

void CQuestZone::AnnouncePromote(uint8_t cls) {
    if (player_ != nullptr) gAnnounceSystem.AnnouncePromote(*player_, cls);
}

void CQuestZone::ThirdPromote(uint16_t quest, uint8_t cls) {
    if (player_ != nullptr) ClassChange::sp_ThirdPromote(*player_, quest, cls);
}

bool CQuestZone::FindJobDungeon(uint16_t quest, const char* cluster, const char* film) {
    if (player_ == nullptr) return false;
    JobDungeonRing::Request request;
    // snprintf cuts a name that is too long for the field and still ends it with a zero, for the
    // map and the film alike.
    snprintf(request.map, sizeof request.map, "%s", cluster);
    snprintf(request.film, sizeof request.film, "%s", film);
    // Quest number and statement travel with the request, because the answer comes back on its own
    // later and JobDungeonAnswer is given both.
    request.quest = quest;
    request.statement = CQuestParserScript::QSC_SCENARIO;
    request.value = 0;
    JobDungeonRing::RequestFind(*player_, request);
    // True says only that the search was not refused, not that a dungeon has been found.
    return request.state != JobDungeonRing::kRefused;
}

bool CQuestZone::FilmPlaying(const char* film) {
    // The cast gives null both for a player without a map and for a map that is not a FieldMap.
    FieldMap* map = player_ != nullptr ? dynamic_cast<FieldMap*>(player_->so_GetFieldMap()) : nullptr;
    if (map == nullptr) return true;  // no map: nothing can start
    const Movie::CinemaComplex* cinema = map->fm_GetScenarioPlayer();
    // A map without a cinema is the opposite case to no map at all: nothing is playing, so the
    // answer is false.
    return cinema != nullptr && cinema->cc_IsDuringPlay(film);
}

int32_t CQuestZone::PlayFilm(const char* film, const char* argument) {
    FieldMap* map = player_ != nullptr ? dynamic_cast<FieldMap*>(player_->so_GetFieldMap()) : nullptr;
    // -1 is the answer when there is no map to play the film on; otherwise the map's own result is
    // passed through.
    return map != nullptr ? map->fm_PlayFilm(film, argument) : -1;
}

const char* CQuestZone::PlayerName() {
    // One buffer serves every quest zone, so the pointer is good only until the next call, and a
    // caller who wants to keep the name must copy it. It has 20 bytes for the name and one that
    // stays zero, so even a name of full length is ended.
    static char name[21];
    memset(name, 0, sizeof name);
    if (player_ != nullptr) memcpy(name, player::ObjectOps::Of(*player_).sp_GetCharName(*player_).fn_Data(), 20);
    return name;
}

int CQuestZone::AbstateStatement(const QuestStatement& statement, const std::string& name) {
    if (player_ == nullptr) return -1;
    const uint16_t index = AbnormalStateDictionary::AbState::as_IndexFromName(name.c_str());
    // -1 stands for no answer: no player, an unknown state name, or a statement that sets or
    // resets. Only the query at the end gives 1 or 0.
    if (index == AbnormalStateDictionary::kUnknownIndex) return -1;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*player_);
    switch (statement.Code) {
    case CQuestParserScript::QSC_SET_ABSTATE: {
        uint32_t strength = statement.Get8(9);
        // Strength runs from 1 to 40; anything outside, such as 0 or 41, falls back to 1 and not
        // to the nearer limit.
        if (strength == 0 || strength > 40) strength = 1;
        const uint32_t keep = statement.Get32(10);
        // A keep time in the statement, read from the four bytes at 10, replaces the state's own;
        // 0 leaves it to the default setting.
        if (keep != 0) ops.so_AbnormalState_SetByIndex(*player_, player_, index, strength, true, keep, keep, 0);
        else ops.so_AbnormalState_SetDefault(*player_, player_, index, strength, true);
        return -1;
    }
    case CQuestParserScript::QSC_RESET_ABSTATE: ops.so_AbnormalState_Reset(*player_, index); return -1;
    // Any other statement code asks whether the player has the state. The search needs a place for
    // its find, but only yes or no is used.
    default: {
        abstate::AbstateFound found{};
        return ops.asl_Find(*player_, index, &found) ? 1 : 0;
    }
    }
}

// ---- the player's facts ----

void CQuestZone::GetPlayerCurrentLocation(uint16_t& map, int32_t& x, int32_t& y) {
    if (player_ == nullptr) {
        map = 0, x = 0, y = 0;
        return;
    }
    const int16_t index = player_->so_mapindex();
    // A negative map index becomes 0. Cast directly, -1 would be map 65535.
    map = index < 0 ? 0 : uint16_t(index);
    x = player_->so_GetLocationX();
    y = player_->so_GetLocationY();
}

uint8_t CQuestZone::GetPlayerLevel() {
    return player_ != nullptr ? player::ObjectOps::Of(*player_).so_GetLevel(*player_) : 0;
}

uint16_t CQuestZone::GetQuestPlayerItemLot(uint16_t itemID) {
    if (player_ == nullptr) return 0;
    const uint64_t n = QuestInventoryLot(*player_, itemID, false);
    // Held at the top of 16 bits instead of wrapping: 70000 pieces are reported as 65535, not as
    // 4464.
    return uint16_t(n > 0xFFFF ? 0xFFFF : n);
}

// Race is the low two bits of the shape byte and gender its top bit: 0x82 gives race 2 and gender
// 1.
uint8_t CQuestZone::GetPlayerRace() { return RaceGenderByte() & 0x03u; }
uint8_t CQuestZone::GetPlayerGender() { return uint8_t(RaceGenderByte() >> 7); }
uint8_t CQuestZone::GetPlayerClass() {
    return player_ != nullptr ? player::ObjectOps::Of(*player_).sp_GetClass(*player_) : 0;
}

uint32_t CQuestZone::GetQuestPlayerEmptyInventory() {
    if (player_ == nullptr) return 0;
    // Passes 4096 as the limit where SendRewardRequest passes the number of cells it needs; the
    // length of the list is the answer.
    return uint32_t(chest_open::FreeInventorySlots(*player_, 1 << 12).size());
}

bool CQuestZone::IsItemMissing(uint16_t itemID) {
    // An item that lies only in locked cells counts as missing, and so does every item when no
    // player is bound.
    return player_ == nullptr || QuestInventoryLot(*player_, itemID, false) == 0;
}

// ---- the reward request (17/26) ----

bool CQuestZone::SendRewardRequest(const RewardPlan& plan) {
    if (player_ == nullptr) return false;
    OrvelObjectClass::OrvelPlayer& p = *player_;
    const QUEST_DATA* q = QuestOf(plan.quest);
    const PlayerState* s = PlayerState::Of(p);
    if (q == nullptr || s == nullptr) return false;
    // Cells first: a full inventory holds nothing.
    const std::vector<uint16_t> slots = chest_open::FreeInventorySlots(p, int(plan.items.size()));
    // Each planned item takes one cell of its own, and slots[i] belongs to made[i] from here to
    // the end. With three items and two free cells the whole reward is refused before any item is
    // made.
    if (slots.size() < plan.items.size()) return false;
    std::vector<ItemRecord> made(plan.items.size());
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    for (size_t i = 0; i < plan.items.size(); ++i) {
        const uint16_t id = plan.items[i].itemID;
        // One unknown item refuses the whole reward. The records made so far live only in this
        // local list, so nothing has to be taken back.
        if (!ItemRow::ir_Exists(id)) return false;
        ItemRecord& item = made[i];
        // The record is emptied first, as the steps after it fill in only their own parts: the
        // registration number, the options and, at the end, the quantity.
        item.ir_Clear();
        MakeItemRegNo(item, id, ItemCreation::Reward, uint32_t(own.zone), uint32_t(own.world));
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
        kind.iac_ApplyOption(id, item, "-o");
        ItemCreate::ApplyRandomOptions(item);
        // Only lot items carry a quantity. For other kinds the planned quantity is not used and
        // the cell holds a single piece.
        if (kind.iac_IsLotItem()) kind.iac_SetLot(item, plan.items[i].quantity);
    }
    // Besides one record for each item the lock needs one for the money and one for the
    // experience, fame and title, both stored after sending. Three items make 5 records.
    const int records = int(plan.items.size()) + 2;
    ItemDB::Request req(p, records, kQuestRewardTooLong, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return false;
    uint8_t titleNow = 0;
    if (plan.titleType != 0) {
        WithTitles(p, [&](CCharacterTitleZone& t) {
            // The loop does not stop at the first hit, so the highest owned level remains: with
            // levels 0, 1 and 2 owned titleNow is 2. It is 0 as well when none is owned.
            for (uint8_t level = 0; level < CCharacterTitleZone::kLevels; ++level)
                if (t.IsOwned(plan.titleType, level)) titleNow = level;
        });
    }
    const uint32_t charNo = CharNo();
    // The order of these writes is the packet's layout. With the command word they come to 15
    // bytes before the record, 47 after its 32, 79 after the amounts and 85 after the item count.
    // A field added here must also change kQuestRewardHead, or every attribute offset is wrong.
    PacketBuild b(req.Packet(), 17, 26);
    b.u16(Handle()).u32(charNo).u32(UserNo()).u16(EndNPC(*q)).u8(CQuestParserScript::QSC_DONE);
    b.bytes(&plan.record, int32_t(sizeof plan.record));
    // What the player has now is sent beside what the plan adds. Both values are put in locals
    // because bytes() needs an address to copy from.
    const uint64_t money = s->Money(), exp = s->Exp();
    b.u32(plan.money).u32(plan.exp).u32(plan.fame).bytes(&money, 8).bytes(&exp, 8).u32(s->Fame());
    // The lock index goes along so that the answer can name it again for ApplyLocks. The item
    // count is a single byte, so a plan has to stay within 255 items.
    b.u8(plan.titleType).u8(plan.titleLevel).u8(titleNow).u16(req.LockIndex()).u8(uint8_t(plan.items.size()));
    // The entries, then the attribute blocks (offsets counted after the command word).
    const Name3 mapName = p.so_LoginMapName();
    // The first attribute block starts behind the head and all entries, less the 2 bytes of the
    // command word. For two items that is 85 + 76 - 2 = 159.
    int attrAt = kQuestRewardHead + kQuestRewardEntry * int(plan.items.size()) - 2;
    for (size_t i = 0; i < made.size(); ++i) {
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[made[i].ir_ItemID];
        b.u32(charNo).bytes(mapName.fn_Data(), 12).u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY()));
        b.u16(ItemCellLocation::icl_Make(kQuestInventory, slots[i])).bytes(&made[i].ir_RegNo, 8);
        b.u16(made[i].ir_ItemID).u16(uint16_t(attrAt));
        // Moves on to the start of the next item's block. If the first of two blocks has 5 bytes,
        // the second entry gets 164.
        attrAt += kind.iac_AttributeSize(made[i].ir_Attr);
    }
    // The blocks must follow in the same order as the entries, since the offsets already written
    // count on it.
    for (size_t i = 0; i < made.size(); ++i) {
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[made[i].ir_ItemID];
        uint8_t attr[sizeof(ItemRecord)];
        const uint8_t* end = kind.iac_WriteAttribute(made[i], attr);
        // The distance from attr to end is the length of the block. It has to equal the
        // iac_AttributeSize counted above, or the offsets of all later items point to the wrong
        // place.
        b.bytes(attr, int32_t(end - attr));
    }
    // If the packet does not go out, the function leaves before any part of the reward is stored
    // in the lock list.
    if (!req.Send(b.pb_Length())) return false;
    InventoryLocking::InventoryCellLockList& locks = req.Locks();
    // The reward is not given yet. It is only stored under the lock index, to be carried out when
    // the database has answered.
    locks.icl_StoreMoney(req.LockIndex(), plan.money, 0, 1);
    locks.icl_QuestReward(req.LockIndex(), plan.exp, plan.fame, plan.titleType, plan.titleLevel);
    for (size_t i = 0; i < made.size(); ++i) {
        // Built from the same slot as the entry in the packet, so that the zone and the database
        // put the item in the same cell.
        const uint16_t loc = ItemCellLocation::icl_Make(kQuestInventory, slots[i]);
        locks.icl_StoreItem(req.LockIndex(), loc, made[i], loc, loc);
    }
    // Reached only after the packet has gone out and every record is stored; each early return
    // above leaves without it.
    req.Done();
    return true;
}
