// The globals with which scripts change a character's progress: item
// rewards through the database, item destruction and erasure, money takes,
// title counters and titles, party joins and leaves, levels, the tutorial
// and a map's field script. Requests to the database and the world manager
// are answered later through those links' own handlers; nothing here
// applies an item or money before the database agrees.
#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemListMaker.h"
#include "item/ItemRecord.h"
#include "item/MoneyChange.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "player/CharacterTitle.h"
#include "player/CharacterTitleData.h"
#include "player/ExperiencePlayer.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "player/PlayerState.h"
#include "player/StatPoints.h"
#include "script/ScenarioBookShelf.h"
#include "server/GameLogRecords.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "social/PartyPlayer.h"
#include "world/AxialListVisitors.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace lua {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// The registration number's creation type of a script reward.
constexpr uint32_t kLuaRewardCreationType = 11;
// The box the database files a script reward into (the reward page).
constexpr uint8_t kLuaRewardBox = 2;
// 13/77 up to its item list.
constexpr int kLuaRewardListAt = 24;
// The most players LuaRewardPlayersOf returns, and so the most database requests one
// cRewardItem_AllInMap call can start.
constexpr int kLuaRewardMaxPlayers = 200;
// The game-log type of a finished tutorial.
constexpr uint32_t kLuaTutorialDoneLog = 2025;

// A living player of a handle argument, null for anything else.
OrvelPlayer* LuaRewardLivingPlayer(lua_State* L, int arg) {
    if (!lg_Given(L, arg)) return nullptr;
    OrvelObject* o = lg_Object(L, arg);
    // Null, kind and death are tested before the cast, so the callers need no test beyond null.
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_IsDead()) return nullptr;
    return CastToPlayer(o);
}

// The item of a name argument with both parts of its data.
uint16_t LuaRewardItemOf(lua_State* L, int arg) {
    const char* name = lg_Text(L, arg);
    if (name == nullptr) return ItemDataBox::kNoItem;
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
    if (id == ItemDataBox::kNoItem) return id;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
    // An item with only one half of its data is treated as unknown. Callers therefore compare with
    // kNoItem alone and may rely on both halves.
    return e != nullptr && e->info != nullptr && e->server != nullptr ? id : ItemDataBox::kNoItem;
}

// A fresh item of the id, its lot the count held to what one lot of the
// item may be (1 for an item that does not stack).
bool LuaRewardMakeItem(uint16_t id, int32_t count, ItemRecord* out) {
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
    if (entry == nullptr || entry->info == nullptr) return false;
    ItemRecord& item = *out;
    // The record is wiped before anything is filled in, since a later wipe would take the
    // registration number with it. When a step below fails, the record is left half made and must
    // not be used.
    item.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, id, kLuaRewardCreationType, uint32_t(own.zone), uint32_t(own.world));
    item.ir_ItemID = id;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    // The "-o" option set is applied before the lot is written and the random options are drawn.
    // An item that refuses it is not made at all.
    if (kind.iac_ApplyOption(id, item, "-o") == ItemRecord::kNoItem) return false;
    uint32_t most = DataBoxField::U32(entry->info, ItemInfoField::kMaxLot);
    // The lot must satisfy both the item's own limit and what its attribute can store. With a
    // limit of 100, a width of 255 and 500 asked for, the lot is 100 and the remaining 400 are not
    // handed out. A limit of 0 counts as 1.
    most = std::min(most, kind.iac_LotWidth());
    if (most == 0) most = 1;
    // The count has to be above 0 on entry, which the callers see to: as an unsigned number -1
    // would turn into the full lot.
    const uint32_t lot = std::min<uint32_t>(uint32_t(count), most);
    // A lot of 1 is not written, and an item that does not stack skips the step whatever the count
    // was.
    if (kind.iac_IsLotItem() && lot > 1 && !kind.iac_SetLot(item, lot)) return false;
    ItemCreate::ApplyRandomOptions(item);
    return true;
}

// 13/77 for one new item into the player's reward box, under a money lock
// of 0 that the database's answer frees.
bool LuaRewardRequest(OrvelPlayer& player, uint16_t id, int32_t count) {
    ItemRecord item;
    // The item is made and put into the list before a lock is taken, so a failure in either needs
    // nothing undone.
    if (!LuaRewardMakeItem(id, count, &item)) return false;
    ItemListMaker list(kLuaRewardBox);
    if (list.ilm_ItemMake(item) == ItemListMaker::kNoItem) return false;
    // Opens the request with one lock for this player. The lock's index travels in the packet, so
    // the answer can be matched to it.
    ItemDB::Request r(player, 1, "cRewardItem", ItemDB::FailAnswer{ProtocolCommand{0, 0}, 0});
    if (!r.Ok()) return false;
    const uint16_t index = r.LockIndex();
    uint8_t* b = reinterpret_cast<uint8_t*>(r.Packet().pp_SetProtocol(proto::NC_ITEMDB_CREATEITEMLIST_REQ));
    const uint16_t handle = uint16_t(player.so_OwnHandle());
    const uint32_t charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    FieldMap* map = static_cast<FieldMap*>(player.so_GetFieldMap());
    // A player without a map gets -1, which goes into the packet as 65535. cRewardItem has ruled
    // this out, but the reward for a whole map comes here without that test.
    const int32_t mapID = map != nullptr ? g_MapDataBox.mdb_IDFromName(map->fm_Name) : -1;
    const uint16_t mapWord = uint16_t(mapID);
    const uint32_t zero = 0;
    // The offsets are the packet's layout: two bytes of command, the handle at 2, the character
    // number at 4 and again at 8, the lock index at 12, the map at 14 and two zero words at 16 and
    // 20. That ends at 24, where the item list begins.
    std::memcpy(b + 2, &handle, 2);
    std::memcpy(b + 4, &charNo, 4);
    std::memcpy(b + 8, &charNo, 4);
    std::memcpy(b + 12, &index, 2);
    std::memcpy(b + 14, &mapWord, 2);
    std::memcpy(b + 16, &zero, 4);
    std::memcpy(b + 20, &zero, 4);
    // The list may use only what is left behind the fixed part. ilm_PutInto gives the length
    // written, and 0 or less cancels the request.
    const int room = int(r.Packet().pp_Capacity()) - kLuaRewardListAt;
    const int n = list.ilm_PutInto(b + kLuaRewardListAt, room);
    if (n <= 0 || !r.Send(kLuaRewardListAt + n)) return false;
    // The entry under the lock is stored once the packet has been sent, and Done closes the
    // request last. Each earlier exit leaves without Done.
    r.Locks().icl_StoreMoney(index, 0, 0, 1);
    r.Done();
    return true;
}

// Every player of the map (dead ones too), at most 200.
std::vector<OrvelPlayer*> LuaRewardPlayersOf(OrvelObject* centre) {
    std::vector<OrvelPlayer*> out;
    if (centre == nullptr) return out;
    AxialListNearScanObjectType scan(ObjectKind::Player, 0);
    centre->so_AllInMap1(&scan, false);
    // Two limits end the loop, the scan's own count and the cap of 200. Objects that do not cast
    // to a player take no place under the cap.
    for (uint32_t i = 0; i < scan.alns_GetCount() && int(out.size()) < kLuaRewardMaxPlayers; ++i)
        if (OrvelPlayer* p = CastToPlayer(scan.alns_GetObject(i))) out.push_back(p);
    return out;
}

// Sets the length and sends on a link of the set; a frame that does not
// fit goes to the failure log with its length and is not sent.
template <class Links>
bool LuaRewardSendTo(Links& links, ProtocolPacket& p, int length, const char* name) {
    // The length is set first because it is the step that can fail, and cFreeStatInit relies on
    // the false returned then.
    if (!p.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail(name, length);
        return false;
    }
    p.pp_SendPacket(links.sls_GetSession());
    return true;
}

// Copies the value byte by byte, since a packet's fields may lie at odd or unaligned offsets.
// Naming T in the call fixes how many bytes are written, whatever type the argument had.
template <class T>
void LuaRewardPut(char* d, int at, T value) {
    std::memcpy(d + at, &value, sizeof value);
}

// 24/5 {0xFFFF, character number, title word} to the database.
void LuaRewardTitleToDB(uint32_t charNo, uint16_t word) {
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_CT_DB_SET_CMD);
    LuaRewardPut<uint16_t>(d, 2, 0xFFFF);
    LuaRewardPut<uint32_t>(d, 4, charNo);
    LuaRewardPut<uint16_t>(d, 8, word);
    // The fields end at 8 + 2, which is the length of 10 sent here.
    LuaRewardSendTo(GameDBLinks(), p, 10, "cAddCharacterTitle : Packet Too Long");
}

} // namespace

// --- items and money ---

int cRewardItem(lua_State* L) {
    FUNCTION_TRACE("cRewardItem");
    OrvelPlayer* p = LuaRewardLivingPlayer(L, 1);
    if (p == nullptr || p->so_GetFieldMap() == nullptr) return 0;
    const uint16_t id = LuaRewardItemOf(L, 2);
    const int32_t count = lg_Int(L, 3);
    if (id == ItemDataBox::kNoItem || count <= 0) return 0;
    // The outcome is not reported: the script gets no result whether or not a request went out.
    LuaRewardRequest(*p, id, count);
    return 0;
}

int cRewardItem_AllInMap(lua_State* L) {
    FUNCTION_TRACE("cRewardItem_AllInMap");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    const uint16_t id = LuaRewardItemOf(L, 2);
    const int32_t count = lg_Int(L, 3);
    if (id == ItemDataBox::kNoItem || count <= 0) return 0;
    // Each player gets a request of their own with a newly made item, so registration numbers and
    // random options are not shared. One player's failure does not stop the rest.
    for (OrvelPlayer* p : LuaRewardPlayersOf(centre)) LuaRewardRequest(*p, id, count);
    return 0;
}

int cRewardItem_CharInven(lua_State* L) {
    FUNCTION_TRACE("cRewardItem_CharInven");
    OrvelPlayer* p = LuaRewardLivingPlayer(L, 1);
    if (p == nullptr || p->so_GetFieldMap() == nullptr) return 0;
    const uint16_t id = LuaRewardItemOf(L, 2);
    // The third argument only has to be above 0. The item is made with a lot of 1 whatever its
    // size, so an argument of 50 still gives a single one.
    if (id == ItemDataBox::kNoItem || lg_Int(L, 3) <= 0) return 0;
    ItemRecord item;
    if (!LuaRewardMakeItem(id, 1, &item)) return 0;
    // This goes through ItemCreate and not through the reward box request that cRewardItem uses.
    ItemCreate::sp_MakeItem(*p, item);
    return 0;
}

int cInvenItemDestroy(lua_State* L) {
    FUNCTION_TRACE("cInvenItemDestroy");
    OrvelPlayer* p = LuaRewardLivingPlayer(L, 1);
    const char* name = lg_Text(L, 2);
    if (p == nullptr || name == nullptr) return 0;
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
    const int32_t count = lg_Int(L, 3);
    // Only a count of 0 is refused; a negative one is passed on as it stands.
    if (id == ItemDataBox::kNoItem || count == 0) return 0;
    return ItemDestroy::sp_DestroyItemB(*p, id, count) ? lg_Push1(L) : 0;
}

int cItemErase(lua_State* L) {
    FUNCTION_TRACE("cItemErase");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    const char* name = lg_Text(L, 2);
    if (centre == nullptr || name == nullptr) return 0;
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
    if (id == ItemDataBox::kNoItem) return 0;
    // The objects are gathered first and the items erased afterwards, so the map's lists are not
    // being walked while players change.
    AxialListObjectCollect all;
    centre->so_AllInMap1(&all, false);
    for (OrvelObject* o : all.aloc_List())
        if (o != nullptr && o->so_ObjectType() == ObjectKind::Player) script::ObjectOps::Of(*o).so_scene_EraseItem(*o, id, -1);
    return 0;
}

int cUseMoney(lua_State* L) {
    FUNCTION_TRACE("cUseMoney");
    if (!lg_Given(L, 1)) return 0;
    OrvelPlayer* p = CastToPlayer(lg_Object(L, 1));
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return 0;
    // A negative amount becomes a very large one: -1 turns into 4294967295, which the test below
    // refuses unless the player holds that much.
    const uint32_t amount = uint32_t(lg_Int(L, 2));
    if (s->Money() < amount) return 0;
    // The money itself changes on the database's answer; a take the money
    // already promised to another cannot cover is refused there.
    return money_change::so_ply_IncDecMoney(*p, amount, false) ? lg_Push1(L) : 0;
}

// --- titles, parties, character and tutorial ---

int cCharTitleAddValue(lua_State* L) {
    FUNCTION_TRACE("cCharTitleAddValue");
    if (!lg_Given(L, 1)) return 0;
    OrvelPlayer* p = CastToPlayer(lg_Object(L, 1));
    if (p == nullptr) return 0;
    // Cut to a signed byte, so 127 is the highest counter and 200 turns into -56, which is refused
    // below.
    const int8_t counter = int8_t(lg_Int(L, 2));
    // The fraction is dropped: 0.5 becomes 0 and is refused, 2.9 adds 2.
    const int64_t amount = int64_t(lua_tonumber(L, 3));
    // A negative amount would wrap the counter and grant every title.
    if (counter <= 0 || amount <= 0) return 0;
    WithTitles(*p, [&](CCharacterTitleZone& t) { t.AddCounter(uint32_t(counter), amount); });
    return lg_Push1(L);
}

int cAddCharacterTitle(lua_State* L) {
    FUNCTION_TRACE("cAddCharacterTitle");
    if (!lg_Given(L, 1)) return 0;
    // This is a character number and not an object handle, so the title can also go to someone who
    // is not in this zone.
    const uint32_t charNo = uint32_t(lg_Int(L, 1));
    if (charNo == 0xFFFFFFFFu) return 0;
    OrvelPlayer* p = g_OrvelObjectManager.som_FindPlayer(charNo);
    // Both numbers are masked before they are tested: 259 is taken as title 3. Title 0, a title
    // without a row and a level above 3 answer false.
    const uint32_t title = uint32_t(lg_Int(L, 2)) & 0xFF;
    const uint32_t level = uint32_t(lg_Int(L, 3)) & 0x3F;
    if (title == 0 || TitleTable::Row(title) == nullptr || level > 3) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // The title fills the low byte, the level with bit 0x80 the high one. Title 5 at level 2 gives
    // 0x82 shifted up, together 0x8205.
    const uint16_t word = uint16_t(title | (0x80u | level) << 8);
    // A player found here has the title set in memory. For anyone else the world manager gets the
    // word instead.
    if (p != nullptr) {
        WithTitles(*p, [&](CCharacterTitleZone& t) { t.SetTitleState(title, level, CCharacterTitleZone::kOwned); });
    } else {
        PacketBuilder<16> wm;
        char* d = wm.pp_SetProtocol(proto::NC_CT_ADD_TITLE_CMD);
        LuaRewardPut<uint32_t>(d, 2, charNo);
        LuaRewardPut<uint16_t>(d, 6, word);
        LuaRewardSendTo(WorldManagerLinks(), wm, 8, "cAddCharacterTitle : Packet Too Long");
    }
    // The database is told in both cases. The true pushed next does not depend on whether a packet
    // could be sent.
    LuaRewardTitleToDB(charNo, word);
    lua_pushboolean(L, 1);
    return 1;
}

int cPartyJoin(lua_State* L) {
    FUNCTION_TRACE("cPartyJoin");
    OrvelPlayer* a = LuaRewardLivingPlayer(L, 1);
    OrvelPlayer* b = LuaRewardLivingPlayer(L, 2);
    if (a == nullptr || b == nullptr) return 0;
    // The command runs on the second player and carries the first one's character number, so the
    // order of the two arguments matters.
    party::so_ply_PartyZoneJoinCmd(*b, party::sp_CharNo(*a));
    return 0;
}

int cPartyLeave(lua_State* L) {
    FUNCTION_TRACE("cPartyLeave");
    OrvelPlayer* p = LuaRewardLivingPlayer(L, 1);
    // A player without a party is turned away here, so the leave command runs only for members.
    if (p == nullptr || party::sp_GetPartyNo(*p) == PlayerState::kNoParty) return 0;
    party::so_ply_PartyZoneLeaveCmd(*p);
    return 0;
}

int cLevelUp(lua_State* L) {
    FUNCTION_TRACE("cLevelUp");
    if (!lg_Given(L, 1)) return 0;
    OrvelPlayer* p = CastToPlayer(lg_Object(L, 1));
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return 0;
    const uint64_t need = g_OrvelCommonParameter.scp_NeedExp(s->Level());
    // This also protects the subtraction below: both numbers are unsigned, and a need under the
    // present experience would wrap to a huge gain.
    if (need <= s->Exp()) return 0;
    // Grants exactly what is lacking: with 1000 needed and 400 held, the gain is 600. It is capped
    // at 2147483647 because the gain is passed as a signed 32-bit number, so a wider gap is closed
    // only in part by one call.
    const uint64_t lacking = std::min<uint64_t>(need - s->Exp(), INT32_MAX);
    PlayerExperience::sp_GainExp(*p, int32_t(lacking), PlayerExperience::kNoHandle, PlayerExperience::kNoHandle);
    return 0;
}

int cSaveTutorialInfo(lua_State* L) {
    FUNCTION_TRACE("cSaveTutorialInfo");
    if (!lg_Given(L, 1)) return 0;
    OrvelPlayer* p = CastToPlayer(lg_Object(L, 1));
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return 0;
    const int32_t state = lg_Int(L, 2);
    const uint8_t step = uint8_t(lg_Int(L, 3));
    // The player's own state changes at once; the two packets then carry the same values to the
    // database and the world manager. Neither a failed send nor a later answer is looked at here.
    s->tutorialState = uint32_t(state);
    s->tutorialStep = step;
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    const uint32_t charNo = ops.sp_GetCharNo(*p);
    {
        PacketBuilder<32> db;
        char* d = db.pp_SetProtocol(proto::NC_CHAR_TUTORIAL_STEP_SAVE_REQ);
        LuaRewardPut<uint32_t>(d, 2, charNo);
        LuaRewardPut<uint32_t>(d, 6, ops.sp_GetUserNo(*p));
        LuaRewardPut<int32_t>(d, 10, state);
        LuaRewardPut<uint8_t>(d, 14, step);
        // The last field is one byte at 14, hence the length of 15. The world manager's packet
        // below has no user number, so its fields sit four bytes earlier and its length is 11.
        LuaRewardSendTo(GameDBLinks(), db, 15, "cSaveTutorialInfo : Packet Too Long");
    }
    {
        PacketBuilder<32> wm;
        char* d = wm.pp_SetProtocol(proto::NC_CHAR_TUTORIAL_STEP_SAVE_CMD);
        LuaRewardPut<uint32_t>(d, 2, charNo);
        LuaRewardPut<int32_t>(d, 6, state);
        LuaRewardPut<uint8_t>(d, 10, step);
        LuaRewardSendTo(WorldManagerLinks(), wm, 11, "cSaveTutorialInfo : Packet Too Long");
    }
    // State 1 is the finished tutorial, the only one that goes to the game log. Calling again with
    // 1 writes another record.
    if (state == 1) Send_NC_LOG_GAME_DATA_TYPE_5({kLuaTutorialDoneLog, charNo, 1, step});
    return 0;
}

int cProgressTutorial(lua_State* L) {
    FUNCTION_TRACE("cProgressTutorial");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_CHAR_TUTORIAL_STEP_REQ);
    // The step follows the two command bytes and is cut to one byte, which makes the length of 3.
    d[2] = char(uint8_t(lg_Int(L, 2)));
    if (!p.pp_SetPacketLen(3)) {
        g_Assert.ac_AssertFail("cProgressTutorial : Packet Too Long", 3);
        return 0;
    }
    o->so_SendProtocol(p);
    return 0;
}

int cFreeStatInit(lua_State* L) {
    FUNCTION_TRACE("cFreeStatInit");
    OrvelPlayer* p = LuaRewardLivingPlayer(L, 1);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    // One request at a time: while an earlier one is pending, the call does nothing.
    if (s == nullptr || StatPoints::sp_IsFreeStatInitPending(*p)) return 0;
    PacketBuilder<32> db;
    char* d = db.pp_SetProtocol(proto::NC_CHAR_TUTORIAL_FREESTAT_INIT_REQ);
    LuaRewardPut<uint32_t>(d, 2, player::ObjectOps::Of(*p).sp_GetCharNo(*p));
    d[6] = 0;
    // The present stat points go along, starting at offset 7. The length of 12 leaves five bytes
    // for them, so a change to kStats must change the length too.
    std::memcpy(d + 7, s->base.statPoints, StatPoints::kStats);
    // The pending mark is set only after a send that succeeded. Set earlier, a failed send would
    // turn later calls away with no request under way.
    if (LuaRewardSendTo(GameDBLinks(), db, 12, "cFreeStatInit : Packet Too Long"))
        StatPoints::sp_SetFreeStatInitPending(*p);
    return 0;
}

int cGetTutorialInfo(lua_State* L) {
    FUNCTION_TRACE("cGetTutorialInfo");
    if (!lg_Given(L, 1)) return 0;
    OrvelPlayer* p = CastToPlayer(lg_Object(L, 1));
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    // Gives the step alone, not the state that cSaveTutorialInfo stores beside it. A step of 0 is
    // pushed as a number, so nil means there was no player.
    return s != nullptr ? lg_PushNumber(L, s->tutorialStep) : 0;
}

int cQuestResult_Individual(lua_State* L) {
    FUNCTION_TRACE("cQuestResult_Individual");
    if (!lg_Given(L, 1)) return 0;
    OrvelPlayer* p = CastToPlayer(lg_Object(L, 1));
    const char* word = lg_Text(L, 2);
    if (p == nullptr || word == nullptr) return 0;
    ProtocolCommand c{0, 0};
    // Uses the same words and commands as cQuestResult, but for one player: no other object is
    // visited and the map is not cleared.
    if (std::strcmp(word, "Success") == 0)
        c = proto::NC_KQ_SUCCESS_CMD;
    else if (std::strcmp(word, "Fail") == 0)
        c = proto::NC_KQ_FAIL_CMD;
    else
        return 0;
    PacketBuilder<8> out;
    out.pp_SetProtocol(c);
    if (!out.pp_SetPacketLen(2)) return 0;
    p->so_SendProtocol(out);
    return lg_Push1(L);
}

// --- field scripts ---

int cSetFieldScript(lua_State* L) {
    FUNCTION_TRACE("cSetFieldScript");
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr) return 0;
    // Stays null when the second argument is nil or absent, and is then handed to the map like any
    // other value, taking the place of the script it had.
    LuaScriptScenario* scenario = nullptr;
    switch (lua_type(L, 2)) {
    case LUA_TNIL:
    case LUA_TNONE:
        break;
    case LUA_TNUMBER: {
        OrvelObject* o = lg_Object(L, 2);
        if (o == nullptr) return 0;
        // A handle lends the map the script instance that drives this object. The instance itself
        // is not tested, so an object without one passes null on.
        scenario = o->so_GetAIBinding().instance;
        break;
    }
    // The switch goes by the real Lua type, so the text "12" is the name of a book and not a
    // handle. An unknown book leaves the map as it was.
    case LUA_TSTRING: {
        const auto* book = g_ScenarioBookShelf.sbs_GetScenarioBook(lua_tostring(L, 2));
        if (book == nullptr) return 0;
        scenario = book->sb_LuaScenario();
        break;
    }
    default:
        return 0;
    }
    map->fm_SetScript(scenario);
    return lg_Push1(L);
}

int cFieldScriptFunc(lua_State* L) {
    FUNCTION_TRACE("cFieldScriptFunc");
    FieldMap* map = lg_Map(L, 1);
    const char* event = lg_Text(L, 2);
    const char* function = lg_Text(L, 3);
    if (map == nullptr || event == nullptr || function == nullptr) return 0;
    // The position of a name is the event index given to fm_SetScriptFunction, so the order has to
    // match the map's numbering. The array takes its size from kScriptEvents; a larger count
    // without a new name here would leave a null for strcmp.
    static const char* const kEvents[FieldMap::kScriptEvents] = {"MapLogin",  "ItemUse",    "Tutorial",
                                                                 "MapLogout", "ObjectDied", "ServantSummon"};
    int index = -1;
    for (int i = 0; i < FieldMap::kScriptEvents; ++i)
        if (std::strcmp(event, kEvents[i]) == 0) index = i;
    // A word that matches none of the names exactly, letter case included, ends the call before
    // the map is touched.
    if (index < 0) return 0;
    return map->fm_SetScriptFunction(index, function) ? lg_Push1(L) : 0;
}

} // namespace lua
