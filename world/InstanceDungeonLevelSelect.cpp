// Entering a dungeon with several levels: the player's zone shows the level
// menu and passes the choice on, the dungeon's zone answers whether the
// group holds a copy and takes or finds it, and the player's zone moves the
// player in. The world manager carries every step between the zones. Also the
// world manager's release question of a group's dungeon.
#include <cstddef>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/LogText.h"
#include "foundation/CallTrace.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ServerClock.h"
#include "server/ZoneIPContainer.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldPacketHandlers.h"
#include "world/ZoneFields.h"

using MapClusterManager::g_ClusterManager;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// Levels 0 to 2; 3 stands for none.
constexpr uint32_t kLevels = 3;
// One past the highest level, so it doubles as the "no copy held" value on the wire. DungeonRow
// and the menu handler refuse it like any other number from 3 up.
constexpr uint32_t kNoLevel = 3;
// Compared with a squared distance, which spares the root: 1000 * 1000, so a player exactly 1000
// units away still passes and one farther off does not.
constexpr uint32_t kClickRangeSquare = 1000000;
constexpr int32_t kMaxCounted = 100;
// Modes 1, 2 and 6 may choose a level.
constexpr uint32_t kChooseModeMask = 1u << 1 | 1u << 2 | 1u << 6;

// Answers of the copy search.
enum Answer : uint16_t { kFound = 0, kNoFreeCopy = 1, kNoData = 2, kFull = 3, kOtherLevel = 5 };
// Answers of the world manager's check.
enum CheckAnswer : uint16_t { kHeld = 0, kNotHeld = 2 };

// The steps this zone sends; the world manager carries them between the zones.
constexpr ProtocolCommand kCheckAnswer{DEPT_INSTANCE_DUNGEON, 11};
// Unlike the other three, this one goes to the player's own client and not through the world
// manager.
constexpr ProtocolCommand kLevelMenu{DEPT_INSTANCE_DUNGEON, 12};
constexpr ProtocolCommand kLevelChosen{DEPT_INSTANCE_DUNGEON, 14};
constexpr ProtocolCommand kJoinAnswer{DEPT_INSTANCE_DUNGEON, 17};

#pragma pack(push, 1)
// 41/10 at the dungeon's zone; 41/16 adds the level chosen.
struct CheckEchoLayout {
    uint16_t word;
    // Echoed into toZone of the answer, which is how the reply finds its way back to the player's
    // zone.
    uint8_t fromZone;
    uint32_t charNo;
    int32_t group;
    int32_t kind;
    uint16_t npc;
    Name5 key;
};
struct JoinEchoLayout {
    // The check part comes first and unchanged, so the level follows directly after its 37 bytes
    // and the whole is 41.
    CheckEchoLayout check;
    uint32_t level;
};
// 41/11 and 41/17: the question's zone, character and NPC, then the answer.
struct CheckAnswerLayout {
    uint16_t word;
    uint8_t toZone;
    uint32_t charNo;
    uint16_t npc;
    uint16_t answer;  // CheckAnswer
    // The level of the held copy, or kNoLevel with kNotHeld.
    uint32_t level;
};
struct JoinAnswerLayout {
    uint16_t word;
    uint8_t toZone;
    uint32_t charNo;
    uint16_t npc;
    uint16_t answer;  // Answer
    uint32_t level;
    Name3 map;
};
// 41/9 and 41/15 at the player's zone.
struct CheckAckLayout {
    uint16_t word;
    uint32_t charNo;
    uint16_t npc;
    uint16_t answer;  // CheckAnswer
    uint32_t level;
};
struct JoinAckLayout {
    uint16_t word;
    uint32_t charNo;
    uint16_t npc;
    uint16_t answer;  // Answer
    // With kOtherLevel this is the level the group already holds, not the one the player asked
    // for.
    uint32_t level;
    Name3 map;
};
// 41/12: the levels offered (only count of them are sent).
struct LevelMenuLayout {
    uint16_t word;
    uint16_t npc;
    Name3 map;
    // Stands before the array because the packet is cut after the last level used; the receiver
    // needs the count to know how many follow.
    uint8_t count;
    uint32_t levels[3];
};
// 41/13 from the client, 41/14 on to the dungeon's zone.
struct MenuAckLayout {
    uint16_t word;
    uint16_t npc;
    uint32_t level;
};
struct LevelChosenLayout {
    uint16_t word;
    uint8_t fromZone;
    uint8_t toZone;
    uint32_t charNo;
    int32_t group;
    int32_t kind;
    uint16_t npc;
    Name5 key;
    uint32_t level;
};
// 41/2: the world manager asks whether the group's dungeon is released.
struct ReleaseQuestionLayout {
    uint16_t word;
    uint8_t kind;
    int32_t regnum;
    uint32_t charNo;
};
#pragma pack(pop)
// The packed sum of the fields: 2 + 1 + 4 + 4 + 4 + 2 + 20 for the key = 37. A field added or
// resized here changes the wire format and must be matched at the other end.
ZONE_PACKET_LAYOUT(CheckEchoLayout, 37);
ZONE_PACKET_LAYOUT(JoinEchoLayout, 41);
ZONE_PACKET_LAYOUT(CheckAnswerLayout, 15);
ZONE_PACKET_LAYOUT(JoinAnswerLayout, 27);
// The two acks are their answers without the toZone byte: 15 - 1 = 14 here and 27 - 1 = 26 below.
// That byte has no use once the packet has reached the player's zone.
ZONE_PACKET_LAYOUT(CheckAckLayout, 14);
ZONE_PACKET_LAYOUT(JoinAckLayout, 26);
ZONE_PACKET_LAYOUT(LevelMenuLayout, 29);
ZONE_PACKET_LAYOUT(MenuAckLayout, 8);
ZONE_PACKET_LAYOUT(LevelChosenLayout, 42);
ZONE_PACKET_LAYOUT(ReleaseQuestionLayout, 11);

// The key comes from the world manager's packet: escaped before it is logged.
std::string KeyText(const Name5& key) { return LogEscapeField(key.fn_Bytes, sizeof key.fn_Bytes); }

void SelectFail(const char* line) { g_Assert.ac_AssertFail(line, 0); }
void SelectFail(const char* line, const Name5& key) { g_Assert.ac_AssertFail(line, KeyText(key).c_str()); }

// A text of the "ETC" document to the player.
void EtcNotice(OrvelPlayer& player, const char* key) {
    std::string text(g_ETCScript.ss_GetScrString(key));
    player.so_ply_Notice(text.c_str());
}

// The dungeon row of a key and level; none for a level the selection never offers.
const uint8_t* DungeonRow(const Name5& key, uint32_t level) {
    // The range test must come before the narrowing: level 256 would otherwise turn into uint8_t 0
    // and find the row of level 0.
    return level < kLevels ? ZoneFields().fc_FindInstanceDungeonByKey(key, uint8_t(level)) : nullptr;
}

// Reads the row without a null test, so callers check the lookup first.
bool HostedHere(const uint8_t* row) {
    return row[InstanceDungeonRow::kZone] == g_ZoneIPContainer.zipc_OwnMachine();
}

Name3 RowMap(const uint8_t* row) {
    Name3 map;
    std::memcpy(map.fn_Bytes, row + InstanceDungeonRow::kMapName, 12);
    return map;
}

// The checks of the NPC a level-select step names, in order; each failure has
// its own line in the handler's table.
enum NPCCheck { kNoRecord, kNoFunction, kCheckNoObject, kNotNPC, kTooFar, kNPCOk };

// Fills key only when it returns kNPCOk; after a failure the caller's key is not to be used. The
// key comes from the NPC's own data, so neither the client nor the ack packets need to carry it.
NPCCheck CheckNPC(OrvelPlayer& player, uint16_t handle, Name5* key) {
    const MobService::NPCRoleRecord* record = MobService::Get().nm_FindNPCRecord(handle);
    if (record == nullptr)
        return kNoRecord;
    // Both pointers are tested here because the key is read through data at the end of the
    // function.
    if (record->data == nullptr || record->role == nullptr)
        return kNoFunction;
    OrvelObject* npc = g_OrvelObjectManager.som_GetObject(handle);
    if (npc == nullptr)
        return kCheckNoObject;
    if (npc->so_ObjectType() != ObjectKind::NPC)
        return kNotNPC;
    // The distance is measured at the time of each step, so a player who walks off between two
    // steps is stopped at the next one.
    if (player.so_DistanceSquare(npc) > kClickRangeSquare)
        return kTooFar;
    std::memcpy(key->fn_Bytes, record->data + MobService::kNPCDungeonKey, 20);
    return kNPCOk;
}

// The NPC check of a handler; false after logging the failed check's line.
bool NPCPasses(OrvelPlayer& player, uint16_t handle, Name5* key, const char* const (&lines)[kNPCOk]) {
    // The failed check's value is the index of its line: kTooFar is 4 and picks the fifth string.
    // kNPCOk must stay last in the enum, since it is also the size of the tables; a new check
    // needs a new line at the same place in each table.
    NPCCheck check = CheckNPC(player, handle, key);
    if (check == kNPCOk)
        return true;
    SelectFail(lines[check]);
    return false;
}

// 41/12 to the player: the NPC, the dungeon's map name (zeros when none is
// known) and the levels offered.
void SendLevelMenu(OrvelPlayer& player, uint16_t npc, const Name3* map, const uint32_t* levels, uint8_t count) {
    PacketBuilder<sizeof(LevelMenuLayout)> out;
    LevelMenuLayout* p = out.pp_Layout<LevelMenuLayout>(kLevelMenu);
    // The layout has room for three levels; a larger count would make the loop below write past
    // the packet buffer.
    if (count > kLevels)
        count = kLevels;
    p->npc = npc;
    if (map != nullptr)
        p->map = *map;
    p->count = count;
    for (uint8_t i = 0; i < count; ++i)
        p->levels[i] = levels[i];
    // The fixed part is 17 bytes and each level adds 4, so two levels give 25 of the 29 bytes. The
    // length is set before sending so that unused entries stay off the wire.
    out.pp_SetPacketLen(int32_t(offsetof(LevelMenuLayout, levels) + sizeof(uint32_t) * count));
    player.so_SendProtocol(out);
}

// A held copy's level, or a free copy taken and made ready for the level;
// the answer and the copy's name.
uint16_t JoinCopy(const uint8_t* keyRow, const uint8_t* levelRow, int32_t group, int32_t kind, uint32_t level,
                  uint32_t* answerLevel, Name3* name) {
    // The search goes by the map name of the key's own row, not that of the level's row. The 41/10
    // handler uses the same name, so both steps look for the same dungeon.
    Name3 base = RowMap(keyRow);
    int32_t held = int32_t(kNoLevel);
    FieldMap* copy = g_ClusterManager.cm_FindExistByRegnum(base, group, kind, &held);
    // A group keeps the level it began with. If it holds level 1 and asks for 2, the answer is
    // kOtherLevel with level 1 and the base map name, and nothing in the copy is changed.
    if (copy != nullptr && uint32_t(held) != level) {
        *answerLevel = uint32_t(held);
        *name = base;
        return kOtherLevel;
    }
    // Only a copy taken just now is made ready. A held copy skips this block, so a member who
    // joins later does not reset it for those inside.
    if (copy == nullptr) {
        copy = g_ClusterManager.cm_FindEmptyByRegnum(base, group, kind, int32_t(level), g_ServerClock.tick);
        if (copy == nullptr)
            return kNoFreeCopy;
        // One byte more than the column and zeroed, so the film name is terminated even when it
        // fills the whole width.
        char film[MapClusterManager::DungeonRowColumn::kFilmWidth + 1] = {};
        std::memcpy(film, levelRow + MapClusterManager::DungeonRowColumn::kFilm, sizeof film - 1);
        // The order matters: old objects are cleared and the film dropped, then the level is set,
        // and only then does the film start, so it runs in a copy that is already emptied and
        // carries its level.
        copy->fm_ClearObject(MapClusterManager::ObjectMask::kPrepare);
        copy->fm_DropFilm(film);
        copy->fm_SetInstanceLevel(levelRow[InstanceDungeonRow::kLevel]);
        copy->fm_PlayFilm(film, nullptr);
    }
    *name = copy->fm_Name;
    int32_t players = copy->fm_CountPlayers();
    // Caps the count before it is compared with the one-byte maximum of the row. For a maximum of
    // 100 or less the cap does not alter the result.
    if (players > kMaxCounted)
        players = kMaxCounted;
    // The player asking is not yet inside, so the test is strict: with a maximum of 15, 14 players
    // give kFound and 15 give kFull. The maximum is that of the chosen level, and the name is
    // already filled in for either answer.
    return players < levelRow[MapClusterManager::DungeonRowColumn::kMaxPlayers] ? kFound : kFull;
}

} // namespace

// 41/10 at the dungeon's zone: does the group hold a copy of the dungeon?
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ(WorldManagerSession&,
                                                                                   NETCOMMAND* packet, int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ";
    FUNCTION_TRACE(kName);
    const CheckEchoLayout* in = PacketLayout<CheckEchoLayout>(kName, packet, n);
    if (in == nullptr)
        return;
    Name5 key = in->key;
    const uint8_t* row = ZoneFields().fc_FindInstanceDungeon(key);
    if (row == nullptr)
        return SelectFail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ InstanceDungeonInfo Data NULL",
                    key);
    // g_ClusterManager knows the copies of this zone, so a dungeon hosted elsewhere must not be
    // searched for here.
    if (!HostedHere(row))
        return SelectFail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ InstanceDungeonInfo "
                    "Invalid Zone Number",
                    key);
    // Overwritten by the search with the level of the copy it finds.
    int32_t level = int32_t(kNoLevel);
    bool held = g_ClusterManager.cm_FindExistByRegnum(RowMap(row), in->group, in->kind, &level) != nullptr;
    PacketBuilder<sizeof(CheckAnswerLayout)> out;
    CheckAnswerLayout* p = out.pp_Layout<CheckAnswerLayout>(kCheckAnswer);
    // The way back: the asking zone becomes the destination, while character and NPC are echoed so
    // that zone can pick up where it left off.
    p->toZone = in->fromZone;
    p->charNo = in->charNo;
    p->npc = in->npc;
    p->answer = held ? kHeld : kNotHeld;
    p->level = held ? uint32_t(level) : kNoLevel;
    WorldManagerLinks().sls_SendPacket(out);
}

// 41/9 at the player's zone: the levels the player may choose.
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK(WorldManagerSession&, NETCOMMAND* packet,
                                                                             int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK";
    // In the order of NPCCheck, which indexes this table.
    static const char* const kNPCLines[kNPCOk] = {
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid NPC Handle1",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK NPC Function NULL",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid NPC Handle2",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid NPC Handle3",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK NPC Click Range Over",
    };
    FUNCTION_TRACE(kName);
    const CheckAckLayout* in = PacketLayout<CheckAckLayout>(kName, packet, n);
    if (in == nullptr)
        return;
    // The player may have left this zone while the question was under way; then there is no one to
    // answer and the packet is dropped.
    OrvelPlayer* player = g_OrvelObjectManager.som_FindPlayer(in->charNo);
    if (player == nullptr)
        return;
    // The request is answered however this ends, so the player may ask again.
    player->sp_SetDungeonLevelSelectWaiting(0);
    uint16_t npc = in->npc;
    Name5 key;
    // The NPC is checked afresh because time has passed since the request, and because this
    // supplies the dungeon key that the packet lacks.
    if (!NPCPasses(*player, npc, &key, kNPCLines))
        return;
    uint32_t levels[kLevels] = {};
    uint8_t count = 0;
    const Name3* menuMap = nullptr;
    // Declared outside the branches because menuMap points at it until the menu is sent.
    Name3 map;
    if (in->answer == kHeld) {
        // A group with a copy is offered that copy's level alone. A level without a row leaves
        // count at 0 and ends in the notice below.
        if (const uint8_t* row = DungeonRow(key, in->level)) {
            map = RowMap(row);
            menuMap = &map;
            levels[count++] = row[InstanceDungeonRow::kLevel];
        }
    } else if (in->answer == kNotHeld) {
        // Without a copy each level that has a row is offered, in rising order and without gaps:
        // rows for 0 and 2 only give a count of 2.
        for (uint32_t level = 0; level < kLevels; ++level) {
            const uint8_t* row = DungeonRow(key, level);
            if (row == nullptr)
                continue;
            levels[count++] = row[InstanceDungeonRow::kLevel];
            // The menu's map name is taken from level 2 alone. If that level has no row, menuMap
            // stays null and the name goes out as zeros, though the lower levels are still
            // offered.
            if (level == 2) {
                map = RowMap(row);
                menuMap = &map;
            }
        }
    } else {
        return SelectFail("wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid Error Type");
    }
    // Reached when neither branch found a row; the player gets a notice instead of an empty menu,
    // and the log gets a line.
    if (count == 0) {
        EtcNotice(*player, "RecallDisableField");
        return SelectFail("wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Indun Level Data Null");
    }
    SendLevelMenu(*player, npc, menuMap, levels, count);
}

// 41/13 from the client: the level chosen, passed to the world manager.
void WorldClientPackets::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK(OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                                     uint16_t) {
    constexpr const char* kName = "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK";
    static const char* const kNPCLines[kNPCOk] = {
        "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Invalid NPC Handle1",
        "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK NPC Func NULL",
        "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Invalid NPC Handle2",
        "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Invalid NPC Handle3",
        "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK NPC Click Range Over",
    };
    FUNCTION_TRACE(kName);
    const MenuAckLayout* in = PacketLayout<MenuAckLayout>(kName, packet, n);
    if (in == nullptr)
        return;
    // The waiting flag is set at the end of this handler and cleared by the two ack handlers, so a
    // second click before the answer is dropped without a message. A trade in progress also blocks
    // the choice.
    if (player.sp_IsDungeonLevelSelectWaiting() || player::ObjectOps::Of(player).sp_IsTrading(player) ||
        !mob::ObjectOps::Of(player).sma_IsEmpty(player))
        return;
    uint8_t mode = player.so_GetMode();
    // The bound comes first because shifting a 32-bit value by 32 or more is undefined. The mask
    // is 2 + 4 + 64 = 70: mode 6 shifts it to 1 and passes, mode 3 shifts it to 8, whose low bit
    // is 0, and is refused.
    if (mode >= 32 || ((kChooseModeMask >> mode) & 1) == 0)
        return;
    uint16_t npc = in->npc;
    Name5 key;
    if (!NPCPasses(player, npc, &key, kNPCLines))
        return;
    uint32_t level = in->level;
    // The number comes from the client. DungeonRow would refuse it too, but testing here gives a
    // bad level its own log line, apart from a missing row.
    if (level >= kLevels)
        return SelectFail("OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Invalid Level Type");
    const uint8_t* row = DungeonRow(key, level);
    if (row == nullptr)
        return SelectFail("OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Indun Info NULL");
    // Filled by the link check with the group that is to hold the copy; both values travel with
    // the request and are what the dungeon's zone searches by.
    int32_t group = -1, kind = -1;
    int32_t result = ZoneFields().fc_InstanceLinkCheck(&player, row, &group, &kind);
    // The range used when the map has no level condition of its own: from 1 up to the level cap.
    uint16_t lowest = 1, highest = PlayerService::Get().LevelCap();
    // The row's name may fill all 12 bytes, so the thirteenth keeps the text terminated for the
    // lookup.
    char map[13] = {};
    std::memcpy(map, row + InstanceDungeonRow::kMapName, 12);
    if (const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(map, row[InstanceDungeonRow::kLevel]))
        lowest = c->minLevel, highest = c->maxLevel;
    // Turns the check's result into a notice where needed; false ends the request here, before
    // anything is sent or the waiting flag is set.
    if (!ZoneFields().fc_LinkRefuseNotice(&player, result, lowest, highest))
        return;
    PacketBuilder<sizeof(LevelChosenLayout)> out;
    LevelChosenLayout* p = out.pp_Layout<LevelChosenLayout>(kLevelChosen);
    // Both zones are named: toZone is where the world manager delivers the choice, fromZone is
    // where the answer must return.
    p->fromZone = uint8_t(g_ZoneIPContainer.zipc_OwnMachine());
    p->toZone = row[InstanceDungeonRow::kZone];
    p->charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    p->group = group;
    p->kind = kind;
    p->npc = npc;
    p->key = key;
    p->level = level;
    WorldManagerLinks().sls_SendPacket(out);
    // Set only once the request is out. The refusals above leave it clear, so the player can
    // correct the choice and try again at once.
    player.sp_SetDungeonLevelSelectWaiting(1);
}

// 41/16 at the dungeon's zone: the group's copy at the chosen level.
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ(WorldManagerSession&,
                                                                                  NETCOMMAND* packet, int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ";
    FUNCTION_TRACE(kName);
    const JoinEchoLayout* in = PacketLayout<JoinEchoLayout>(kName, packet, n);
    if (in == nullptr)
        return;
    Name5 key = in->check.key;
    uint32_t level = in->level;
    // Two rows are needed: the key's own row names the map to search by, the chosen level's row
    // gives the film, the level and the player maximum.
    const uint8_t* keyRow = ZoneFields().fc_FindInstanceDungeon(key);
    const uint8_t* levelRow = DungeonRow(key, level);
    if (keyRow == nullptr || levelRow == nullptr)
        return SelectFail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ InstanceDungeonInfo Data NULL",
                    key);
    // Both rows must belong to this zone, since one directs the search and the other prepares and
    // limits the copy found.
    if (!HostedHere(keyRow) || !HostedHere(levelRow))
        return SelectFail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ InstanceDungeonInfo "
                    "Invalid Zone Number",
                    key);
    // Starts as the level asked for; JoinCopy changes it only when the group holds another one.
    uint32_t answerLevel = level;
    Name3 name;
    uint16_t answer = JoinCopy(keyRow, levelRow, in->check.group, in->check.kind, level, &answerLevel, &name);
    PacketBuilder<sizeof(JoinAnswerLayout)> out;
    JoinAnswerLayout* p = out.pp_Layout<JoinAnswerLayout>(kJoinAnswer);
    p->toZone = in->check.fromZone;
    p->charNo = in->check.charNo;
    p->npc = in->check.npc;
    p->answer = answer;
    p->level = answerLevel;
    p->map = name;
    WorldManagerLinks().sls_SendPacket(out);
}

// 41/15 at the player's zone: into the copy, or why not.
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK(WorldManagerSession&, NETCOMMAND* packet,
                                                                            int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK";
    static const char* const kNPCLines[kNPCOk] = {
        "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Invalid NPC Handle1",
        "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK NPC Function NULL",
        "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Invalid NPC Handle2",
        "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Invalid NPC Handle3",
        "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK NPC Click Range Over",
    };
    FUNCTION_TRACE(kName);
    const JoinAckLayout* in = PacketLayout<JoinAckLayout>(kName, packet, n);
    if (in == nullptr)
        return;
    OrvelPlayer* player = g_OrvelObjectManager.som_FindPlayer(in->charNo);
    if (player == nullptr)
        return;
    // The answer has come, whatever it holds: the player may ask again.
    player->sp_SetDungeonLevelSelectWaiting(0);
    uint16_t npc = in->npc;
    Name5 key;
    // A player who has left the NPC's range by now is not moved, even if a copy was found.
    if (!NPCPasses(*player, npc, &key, kNPCLines))
        return;
    // Copied to locals because their addresses are passed on below. In the packed layout the level
    // lies at offset 10, which is not aligned for a uint32_t pointer.
    uint32_t level = in->level;
    Name3 map = in->map;
    switch (in->answer) {
    case kFound:
        if (DungeonRow(key, level) == nullptr)
            return SelectFail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Indun Info NULL");
        // The map here is the name of the copy that was found or taken, so the player lands in the
        // group's copy; the key only says which dungeon it is.
        MapClusterManager::LinkToDungeon(player, key, map);
        break;
    case kNoFreeCopy: EtcNotice(*player, "CannotAddAnymore"); break;
    case kNoData: EtcNotice(*player, "RecallDisableField"); break;
    case kFull: EtcNotice(*player, "InstanceDungeonMaxPlayer"); break;
    // Offers a menu with the held level as its one entry. The waiting flag was cleared above, so
    // choosing it sends a new 41/13, and this time the levels agree.
    case kOtherLevel: SendLevelMenu(*player, npc, &map, &level, 1); break;
    // An answer outside the enum is logged and the player stays where they are.
    default:
        SelectFail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Invalid Indun Find Error Code");
        break;
    }
}

// 41/2: ask the player whether the group's dungeon is to be released now.
void WorldWorldManagerPackets::wms_Packet_41_2(WorldManagerSession&, NETCOMMAND* packet, int n) {
    constexpr const char* kName = "WorldManagerSession::wms_Packet_41_2";
    FUNCTION_TRACE(kName);
    const ReleaseQuestionLayout* in = PacketLayout<ReleaseQuestionLayout>(kName, packet, n);
    if (in == nullptr)
        return;
    OrvelPlayer* player = g_OrvelObjectManager.som_FindPlayer(in->charNo);
    if (player == nullptr)
        return;
    // The kind travels as one byte and is widened here to the type the question takes.
    MobService::Get().sp_AskDeleteInstanceDungeon(*player, int32_t(in->kind), in->regnum);
}
