/*
 * Builds packet after packet in a single shared buffer and sends them to the game database, the
 * game log or the world manager. A record starts with Begin, which clears the buffer, takes its
 * entries through Tail behind the head and leaves through Send, so a pointer from Begin is good
 * only until the next Begin. The database save and the hand-over read PlayerState and send nothing
 * for a player in mode 0. The periodic save runs on a due tick kept both in PlayerState and on the
 * player, and a database save that goes ahead moves both.
 */
#include "player/CharacterSaver.h"
#include "player/CharacterTitle.h"

#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "house/HouseService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "itemfeature/ItemFeatureService.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/CharacterSaveSkills.h"
#include "player/PlayerState.h"
#include "player/SpamerPenalty.h"
#include "script/ScriptService.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"

WholeSaver g_WholeSaver;

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
using namespace layout;

constexpr const char* kSaveDBName = "WholeSaver::ws_save2DB";
constexpr const char* kSaveWMName = "WholeSaver::ws_save2worldmanager";
constexpr int kSaveQuestRecord = 32;
// The doing list stops once 40 + 32 per record passes 7999 bytes.
constexpr int kMaxDoingQuests = 249;
constexpr int kMaxChests = 3996;
constexpr int kDisconnectItemSave = 1676;

// The one send buffer every record is built in, zeroed before each record
// so that nothing of the record before shows through.
PacketBuilder<>& Buffer() {
    // A function-local static, so all saves of all players share it: one record must be sent
    // before the next is begun, and two saves cannot be interleaved.
    static PacketBuilder<> buffer;
    return buffer;
}

// The whole capacity is cleared, not just sizeof(T), because entries lie past the head. Clearing
// comes before pp_Layout, which is given the command word; the builders here do not set the
// command field themselves.
template <class T>
T* Begin(ProtocolCommand word) {
    PacketBuilder<>& b = Buffer();
    memset(b.pp_Data(), 0, b.pp_Capacity());
    return b.pp_Layout<T>(word);
}

// The offset counts from the packet's first byte, command word included, so Tail(sizeof *o) is the
// first byte behind the head. How much may be written there is settled by the caller or the
// filler, not here.
uint8_t* Tail(size_t offset) { return reinterpret_cast<uint8_t*>(Buffer().pp_Data()) + offset; }

// Sends the buffer with length n on the link set; a record that does not
// fit is logged with its length and skipped.
template <class Session>
bool Send(ServerLinkSet<Session>& links, int64_t n, const char* name) {
    PacketBuilder<>& b = Buffer();
    // The length is compared as 64 bits before it is narrowed to int32_t, so a huge count cannot
    // wrap into a small length. A length equal to kMaxSendLength is already refused.
    if (n >= ProtocolPacket::kMaxSendLength || !b.pp_SetPacketLen(int32_t(n))) {
        g_Assert.ac_AssertFail((std::string(name) + " : Packet Too Long").c_str(), int(n));
        return false;
    }
    links.sls_SendPacket(b);
    return true;
}

CharSaveKey SaveKey(const PlayerState& s) { return CharSaveKey{0, s.nCharRegNo}; }

// The blocks of 16/1 and 16/14: location first, so that a HP change made
// there is in the stat block. False when the player is on no map.
bool FillBlocks(Player& player, CharSaveLevelBlock* level, CharSaveLocationBlock* location, CharSaveStatBlock* stat) {
    // Tested before any block is written; on false the callers drop the record they have begun.
    if (player.so_GetFieldMap() == nullptr) return false;
    CharacterSave::so_SaveLocation(player, location);
    CharacterSave::so_SaveLevel(player, level);
    CharacterSave::so_SaveStat(player, stat);
    return true;
}

// Goes out on the game-log links, yet a length failure is reported under the database save's name.
// The position is read from the player whether or not it is on a map.
void SendGameLog(Player& player, const PlayerState& s, int reason) {
    auto* o = Begin<NC_LOG_GAME_CHARSAVE>(proto::NC_LOG_GAME_CHARSAVE);
    o->nCharRegNo = s.nCharRegNo;
    // A character on no map is logged with an empty map name.
    if (const FieldMapBase* map = player.so_GetFieldMap()) memcpy(o->map, map->fm_Name.fn_Bytes, sizeof o->map);
    o->x = uint32_t(player.so_GetLocationX());
    o->y = uint32_t(player.so_GetLocationY());
    o->reason = uint8_t(reason);
    o->exp = s.Exp();
    o->money = s.Money();
    Send(GameLogLinks(), sizeof *o, kSaveDBName);
}

// A list record to the database: the head of 16/7, 16/9 or 16/11 with the
// entries the filler wrote behind it.
template <class Fill>
void SendList(Player& player, const PlayerState& s, ProtocolCommand word, int entrySize, bool sendEmpty, Fill fill) {
    auto* o = Begin<NC_CHARSAVE_LIST_REQ>(word);
    o->handle = uint16_t(player.so_OwnHandle());
    o->nCharRegNo = s.nCharRegNo;
    o->key = SaveKey(s);
    // The filler writes from byte 16 on and returns its entry count. Three state entries of 36
    // bytes, for example, make a record of 16 + 3 * 36 = 124 bytes.
    const int n = fill(Tail(sizeof *o));
    // Zero and negative counts both mean nothing to list. With sendEmpty the bare 16-byte head
    // still goes out, with count 0.
    if (n <= 0 && !sendEmpty) return;
    o->count = uint16_t(n < 0 ? 0 : n);
    Send(GameDBLinks(), int64_t(sizeof *o) + int64_t(entrySize) * (n < 0 ? 0 : n), kSaveDBName);
}

} // namespace

void WholeSaver::ws_StartPeriodic(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    // Both copies of the tick are set together: the player's is the one tested every round, the
    // state's is the one that decides.
    s->nextSaveTick = ServerTick::Now() + kPeriodicSaveTicks;
    player.sp_SetSaveDueTick(s->nextSaveTick);
}

// The player keeps a copy of the due tick (only the saver sets it), so the
// check of every round reads the state only once the tick has come.
void WholeSaver::ws_PeriodicCheck(Player& player) {
    const uint32_t due = player.sp_SaveDueTick();
    // A tick of 0 means no save is planned. The signed difference keeps the test right when the
    // counter wraps: due 0xFFFFFFF0 and now 0x10 differ by 32, so the save is due, although now is
    // the smaller number.
    if (due == 0 || int32_t(ServerTick::Now() - due) < 0) return;
    const PlayerState* s = PlayerState::Of(player);
    // The player's copy is brought in line with the state before anything is decided. A tick since
    // moved on is then waited for, and a missing state or a cleared tick sets the copy to 0, which
    // ends the checks until a new tick is set.
    player.sp_SetSaveDueTick(s != nullptr ? s->nextSaveTick : 0);
    if (s == nullptr || s->nextSaveTick == 0) return;
    if (int32_t(ServerTick::Now() - s->nextSaveTick) >= 0) ws_save2DB(player, true, kPeriodic);
}

void WholeSaver::ws_save2DB(Player& player, bool light, int reason) {
    FUNCTION_TRACE(kSaveDBName);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    // Count, kind and reason are noted before the mode check, so they change even when mode 0 then
    // keeps every record from going out.
    ++s->saves.count;
    s->saves.full = !light;
    s->saves.reason = reason;
    if (player.so_GetMode() == 0) return;
    // Set before the records go, so a save for any reason puts the periodic one off by a full 6000
    // ticks and the next round does not find it still due.
    s->nextSaveTick = ServerTick::Now() + kPeriodicSaveTicks;
    player.sp_SetSaveDueTick(s->nextSaveTick);

    {
        auto* o = Begin<NC_CHARSAVE_PKCOUNT_REQ>(proto::NC_CHARSAVE_PKCOUNT_REQ);
        o->handle = uint16_t(player.so_OwnHandle());
        o->nCharRegNo = o->nCharRegNo2 = s->nCharRegNo;
        o->pkCount = s->base.pkCount;
        Send(GameDBLinks(), sizeof *o, kSaveDBName);
    }
    // The kill counts and gems of the weapons in hand travel with the save.
    for (int slot : {10, 12}) itemfeature::ObjectOps::Of(player).iic_WeaponTitleSave(player, slot);
    {
        auto* o = Begin<NC_CHARSAVE_ALL_REQ>(proto::NC_CHARSAVE_ALL_REQ);
        o->handle = uint16_t(player.so_OwnHandle());
        o->nCharRegNo = s->nCharRegNo;
        o->key = SaveKey(*s);
        // On no map only this record is left out; the ones after it still go.
        if (FillBlocks(player, &o->level, &o->location, &o->stat)) Send(GameDBLinks(), sizeof *o, kSaveDBName);
    }
    if (!light) {
        auto* o = Begin<NC_CHARSAVE_QUEST_DOING_REQ>(proto::NC_CHARSAVE_QUEST_DOING_REQ);
        o->handle = uint16_t(player.so_OwnHandle());
        o->nCharRegNo = s->nCharRegNo;
        o->key = SaveKey(*s);
        // The limit of 249 also keeps the number within the one-byte count field.
        const int n = script::ObjectOps::Of(player).CQuest_FillSaveDoing(player, Tail(sizeof *o), kMaxDoingQuests);
        // Without running quests no record goes to the database, while the hand-over sends its
        // list even when it is empty.
        if (n > 0) {
            o->one = 1;
            o->count = uint8_t(n);
            Send(GameDBLinks(), int64_t(sizeof *o) + int64_t(kSaveQuestRecord) * n, kSaveDBName);
        }
    }
    // The only list sent when empty: a character without saved states still produces a record,
    // with count 0.
    SendList(player, *s, proto::NC_CHARSAVE_ABSTATE_REQ, abstate::ObjectOps::kSaveEntrySize, true,
             [&](uint8_t* out) { return abstate::ObjectOps::Of(player).so_SaveAbstate(player, out, 1); });
    // The list's save form puts its count where 16/9 has it.
    SendList(player, *s, proto::NC_CHARSAVE_SKILL_REQ, int(sizeof(SkillSaveEntry)), false, [&](uint8_t* out) {
        // Stepping back 8 bytes lays the form over the packet from byte 8: its count falls on byte
        // 8 + 6 = 14, where the head has count, and its entries on byte 8 + 8 = 16, right behind
        // the head.
        return CharacterSaveSkills::FillDatabase(player, out - CharacterSaveSkills::kEntriesAt);
    });
    SendList(player, *s, proto::NC_CHARSAVE_TITLE_REQ, int(sizeof(TitleCounterEntry)), false, [&](uint8_t* out) {
        return CharacterSave::so_SaveTitleCounters(player, reinterpret_cast<TitleCounterEntry*>(out));
    });
    SendGameLog(player, *s, reason);
    {
        auto* o = Begin<NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_REQ>(proto::NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_REQ);
        o->key = SaveKey(*s);
        Send(GameDBLinks(), sizeof *o, "WholeSaver::ws_save2DB-Send_REST_EXP");
    }
    // A light save skips this as it skips the quest record, so periodic saves stay short.
    if (!light) sp_SendSpamerDataToCharDB(player);
    // The summoned pet's pending tendency applied and saved (53/1).
    mob::ObjectOps::Of(player).sp_RideAndPetSave2DB(player);
    item::ObjectOps::Of(player).sp_SaveUseItemMinimonInfo_DB(player);
    itemfeature::ObjectOps::Of(player).sp_ItemActionSave(player, false);
}

// Fetches the state itself because it is also used outside the hand-over. The mode is checked by
// ws_save2worldmanager, not here, and a player on no map sends nothing.
void WholeSaver::ws_savelevel2worldmamager(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    auto* o = Begin<NC_CHARSAVE_2WLDMAN_LEVEL_CMD>(proto::NC_CHARSAVE_2WLDMAN_LEVEL_CMD);
    o->nWMSHandle = s->nWMSHandle;
    o->key = SaveKey(*s);
    if (FillBlocks(player, &o->level, &o->location, &o->stat))
        Send(WorldManagerLinks(), sizeof *o, "WholeSaver::ws_savelevel2worldmamager");
}

namespace {

// Sends the running, done, read and repeat lists in that order. The done list is sent by the quest
// code itself, which is why it is passed the handle and the character number that the other lists
// take from their heads.
void SendQuestLists(Player& player, const PlayerState& s) {
    script::ObjectOps& quests = script::ObjectOps::Of(player);
    {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_QUEST_DOING_CMD>(proto::NC_CHARSAVE_2WLDMAN_QUEST_DOING_CMD);
        o->nWMSHandle = s.nWMSHandle;
        o->nCharRegNo = s.nCharRegNo;
        const int n = quests.CQuest_FillSaveDoing(player, Tail(sizeof *o), kMaxDoingQuests);
        // Zero quests still make a record with count 0; only a negative result leaves it out.
        if (n >= 0) {
            o->one = 1;
            o->count = uint8_t(n);
            Send(WorldManagerLinks(), int64_t(sizeof *o) + int64_t(kSaveQuestRecord) * n, kSaveWMName);
        }
    }
    quests.CQuest_SendDoneList(player, s.nWMSHandle, s.nCharRegNo);
    struct List {
        ProtocolCommand word;
        int entrySize;
    } lists[] = {{proto::NC_CHARSAVE_2WLDMAN_QUEST_READ_CMD, 2}, {proto::NC_CHARSAVE_2WLDMAN_QUEST_REPEAT_CMD, 32}};
    for (const List& l : lists) {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_QUEST_LIST_CMD>(l.word);
        o->nWMSHandle = s.nWMSHandle;
        o->nCharRegNo = s.nCharRegNo;
        // The read and repeat lists share a 10-byte head but have entries of 2 and 32 bytes, so
        // the number that may be filled in is worked out for each.
        const int room = (ProtocolPacket::kMaxSendLength - int(sizeof *o)) / l.entrySize;
        const int n = l.entrySize == 2
                          ? quests.CQuest_FillSaveRead(player, reinterpret_cast<uint16_t*>(Tail(sizeof *o)), room)
                          : quests.CQuest_FillSaveRepeat(player, Tail(sizeof *o), room);
        // Only this list is passed over; the other one is still tried.
        if (n < 0) continue;
        o->count = uint16_t(n);
        Send(WorldManagerLinks(), int64_t(sizeof *o) + int64_t(l.entrySize) * n, kSaveWMName);
    }
}

// Every learned skill in chunks of at most 500; no chunk without skills.
void SendSkillChunks(Player& player, const PlayerState& s) {
    const int total = CharacterSaveSkills::Count(player);
    int position = 0;
    // The chunk number has six bits in chunkFlags, so 64 chunks, 0 to 63, are the most that can be
    // numbered.
    for (int chunk = 0; position < total && chunk < 64; ++chunk) {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_SKILL_CMD>(proto::NC_CHARSAVE_2WLDMAN_SKILL_CMD);
        o->nWMSHandle = s.nWMSHandle;
        o->total = uint16_t(total);
        o->nCharRegNo = s.nCharRegNo;
        // The list's save form puts its count where the chunk has it.
        uint8_t* form = Tail(sizeof *o - CharacterSaveSkills::kEntriesAt);
        // FillAll moves position past what it went over. Comparing it with the old value ends the
        // loop when a call makes no headway, which would otherwise send the same skills again and
        // again.
        const int before = position;
        const int n = CharacterSaveSkills::FillAll(player, form, &position, WholeSaver::kSkillChunk);
        if (n <= 0 || position <= before) break;
        // Written again because the form starts at byte 7, so its six bytes before the count lie
        // over unused and nCharRegNo.
        o->nCharRegNo = s.nCharRegNo;
        o->count = uint16_t(n);
        // For 1200 skills, if each fill takes all it may, the chunks hold 500, 500 and 200 and the
        // flags are 1, 4 and 2 + 8 = 10. A single chunk is both first and last and carries 3.
        o->chunkFlags = uint8_t((chunk == 0 ? 1 : 0) | (position >= total ? 2 : 0) | chunk << 2);
        Send(WorldManagerLinks(), int64_t(sizeof *o) + int64_t(sizeof(SkillSaveEntry)) * n, kSaveWMName);
    }
}

// One box in parts of at most 8000 bytes of items; false when it cannot be
// written.
bool SendItemBox(Player& player, const PlayerState& s, int boxType, uint8_t flags) {
    item::ObjectOps& items = item::ObjectOps::Of(player);
    // The cursor lives across the parts and is moved by so_SaveItemBoxPart, so each call goes on
    // where the last one stopped.
    int cursor = 0;
    // Seven bits hold the part number, hence 128 parts at most. A box not finished by then counts
    // as failed.
    for (int part = 0; part < 128; ++part) {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_ITEM_CMD>(proto::NC_CHARSAVE_2WLDMAN_ITEM_CMD);
        o->nWMSHandle = s.nWMSHandle;
        o->nCharRegNo = s.nCharRegNo;
        o->boxFlags = flags;
        int bytes = 0;
        bool last = true;
        const int n = items.so_SaveItemBoxPart(player, boxType, &cursor, Tail(sizeof *o), WholeSaver::kItemPartBytes,
                                               &bytes, &last);
        // The result is checked before the part is sent, but parts already sent are not called
        // back.
        if (n < 0 || bytes < 0 || bytes > WholeSaver::kItemPartBytes) return false;
        // The third and last part, number 2, goes out as 0x82. An empty box that the filler
        // reports as finished still sends one part, with count 0.
        o->part = uint8_t(part | (last ? 0x80 : 0));
        o->count = uint8_t(n);
        Send(WorldManagerLinks(), int64_t(sizeof *o) + bytes, "WholeSaver::so_SaveItem_Part");
        if (last) return true;
    }
    return false;
}

bool SendItemBoxes(Player& player, const PlayerState& s) {
    struct Box {
        int type;
        uint8_t flags;
        const char* failure;
    } boxes[] = {
        {9, 0x05, "OrvelObjectClass::OrvelPlayer::so_SaveItem_Part : Char Inven Fail. will be disconnect."},
        {8, 0x08, "OrvelObjectClass::OrvelPlayer::so_SaveItem_Part : Equip Inven Fail. will be disconnect."},
        {12, 0x12, "OrvelObjectClass::OrvelPlayer::so_SaveItem_Part : MiniHouse Skin Inven Fail. will be disconnect."},
        {15, 0x22, "OrvelObjectClass::OrvelPlayer::so_SaveItem_Part : MiniHouse Skin Inven Fail. will be disconnect."},
    };
    for (const Box& b : boxes) {
        if (SendItemBox(player, s, b.type, b.flags)) continue;
        Logs::MoreDisconnectLog << b.failure << TextLog::endl;
        // A box that cannot be written ends the player's connection, and the boxes after it are
        // not tried.
        player.so_Disconnect(kDisconnectItemSave, 0, 0);
        return false;
    }
    return true;
}

void SendTitles(Player& player, PlayerState& s) {
    const PlayerState::TitleState& t = s.titles;
    // Made only to ask for the present state of each listed level; the list itself holds levels
    // without states.
    const CCharacterTitleZone titles(player, s);
    auto* o = Begin<NC_CHARSAVE_2WLDMAN_TITLE_CMD>(proto::NC_CHARSAVE_2WLDMAN_TITLE_CMD);
    o->nWMSHandle = s.nWMSHandle;
    o->nCharRegNo = s.nCharRegNo;
    o->allCounters = 1;
    o->currentType = t.currentType;
    o->currentElement = t.currentType == 10 ? 0 : t.currentElement;
    o->currentValue = t.currentValue;
    memcpy(o->counters, t.counters, sizeof o->counters);
    const int n = t.count < PlayerState::TitleState::kMaxTitles ? t.count : PlayerState::TitleState::kMaxTitles;
    o->count = uint16_t(n);
    // A listed title 0 is counted but not written.
    int written = 0;
    for (int i = 0; i < n; ++i) {
        if (t.titles[i][0] == 0) continue;
        // Each listed level goes with the state it has now.
        const uint8_t level = t.titles[i][1] & 0x3F;
        // The level takes bits 0-5 and the state bits 6-7, so level 2 in state 1 becomes 0x42.
        const uint8_t pair[2] = {t.titles[i][0], uint8_t(level | titles.GetTitleState(t.titles[i][0], level) << 6)};
        memcpy(Tail(sizeof *o + 2 * size_t(written)), pair, 2);
        ++written;
    }
    // The length follows the pairs really written, so no unused bytes trail the record.
    Send(WorldManagerLinks(), int64_t(sizeof *o) + 2 * int64_t(written), kSaveWMName);
}

} // namespace

void WholeSaver::ws_save2worldmanager(Player& player) {
    FUNCTION_TRACE(kSaveWMName);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || player.so_GetMode() == 0) return;
    // The level record goes first, and with it any HP change that saving the location makes.
    ws_savelevel2worldmamager(player);
    SendQuestLists(player, *s);
    {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_LIST_CMD>(proto::NC_CHARSAVE_2WLDMAN_ABSTATE_CMD);
        o->nWMSHandle = s->nWMSHandle;
        o->key = SaveKey(*s);
        const int n = abstate::ObjectOps::Of(player).so_SaveAbstate(player, Tail(sizeof *o), 0);
        o->count = uint16_t(n);
        Send(WorldManagerLinks(), int64_t(sizeof *o) + int64_t(abstate::ObjectOps::kSaveEntrySize) * n, kSaveWMName);
    }
    SendSkillChunks(player, *s);
    itemfeature::ObjectOps::Of(player).sp_ItemActionSave(player, true);
    // When an item box fails the player is being disconnected, so the hand-over stops here: the
    // records above have gone, those below do not.
    if (!SendItemBoxes(player, *s)) return;
    {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_GAME_CMD>(proto::NC_CHARSAVE_2WLDMAN_GAME_CMD);
        o->nWMSHandle = s->nWMSHandle;
        o->nCharRegNo = s->nCharRegNo;
        o->game[0] = s->operatorChat;
        // The two numbers start at odd offsets, 1 and 3, of a byte array, so their bytes are
        // copied instead of being assigned through a pointer.
        memcpy(o->game + 1, &s->partyNo, 2);
        memcpy(o->game + 3, &s->raidNo, 2);
        Send(WorldManagerLinks(), sizeof *o, kSaveWMName);
    }
    {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_LIST_CMD>(proto::NC_CHARSAVE_2WLDMAN_CHESTINFO_CMD);
        o->nWMSHandle = s->nWMSHandle;
        o->key = SaveKey(*s);
        int n = 0;
        // Turns the chest bits into a list of the indices that are set, lowest first. With bits 3
        // and 17 set the record has count 2 and the entries 3 and 17; past kMaxChests the higher
        // indices are left out.
        for (unsigned at = 0; at < PlayerState::kChestBits && n < kMaxChests; ++at) {
            if (!s->ChestOpened(at)) continue;
            const uint16_t index = uint16_t(at);
            memcpy(Tail(sizeof *o + 2 * size_t(n)), &index, 2);
            ++n;
        }
        // Sent even when no chest has been opened, as a 12-byte record with count 0.
        o->count = uint16_t(n);
        Send(WorldManagerLinks(), int64_t(sizeof *o) + 2 * int64_t(n), kSaveWMName);
    }
    SendTitles(player, *s);
    {
        auto* o = Begin<NC_CHARSAVE_2WLDMAN_MISC_CMD>(proto::NC_CHARSAVE_2WLDMAN_MISC_CMD);
        o->nWMSHandle = s->nWMSHandle;
        o->money = s->Money();
        o->fame = s->Fame();
        o->nCharRegNo = s->nCharRegNo;
        Send(WorldManagerLinks(), sizeof *o, kSaveWMName);
    }
    sp_SendSpamerToWM(player);
    HouseService::Get().sp_GambleSave2World(player, s->nWMSHandle);
    // The mover's link data (51/11) and the pet's resummon block (16/51)
    // travel with the character to its next zone.
    mob::ObjectOps::Of(player).sp_RideAndPetSave2World(player);
    sp_ChatColor_Save2World(player);
    item::ObjectOps::Of(player).sp_SaveUseItemMinimonInfo_World(player, s->nWMSHandle);
    // The repurchase list goes last.
    item::ObjectOps::Of(player).so_ply_SendSellItemInfo_World(player, s->nWMSHandle);
}
