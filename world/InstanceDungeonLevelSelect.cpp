// Entering a dungeon with several levels: the player's zone shows the level
// menu and passes the choice on, the dungeon's zone answers whether the
// group holds a copy and takes or finds it, and the player's zone moves the
// player in. The world manager carries every step between the zones. Also the
// world manager's release question of a group's dungeon.
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "server/ServerClock.h"
#include "server/ZoneIPContainer.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldPacketHandlers.h"
#include "world/ZoneFields.h"

using MapClusterManager::ClusterPort;
using MapClusterManager::g_ClusterManager;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// Levels 0 to 2; 3 stands for none.
constexpr uint32_t kLevels = 3;
constexpr uint32_t kNoLevel = 3;
constexpr uint32_t kClickRangeSquare = 1000000;
constexpr int32_t kMaxCounted = 100;

// Answers of the copy search.
enum Answer : uint16_t { kFound = 0, kNoFreeCopy = 1, kNoData = 2, kFull = 3, kOtherLevel = 5 };
// Answers of the world manager's check.
enum CheckAnswer : uint16_t { kHeld = 0, kNotHeld = 2 };

// Packet lengths, command word included.
constexpr int kCheckAckLength = 14;     // 41/9
constexpr int kCheckEchoLength = 37;    // 41/10
constexpr int kMenuAckLength = 8;       // 41/13
constexpr int kJoinAckLength = 26;      // 41/15
constexpr int kJoinEchoLength = 41;     // 41/16
constexpr int kReleaseLength = 11;      // 41/2

std::string KeyText(const Name5& key) {
    char text[21];
    return key.n5_ToCString(text);
}

void Fail(const char* line) { g_Assert.ac_AssertFail(line, 0); }
void Fail(const char* line, const Name5& key) { g_Assert.ac_AssertFail(line, KeyText(key).c_str()); }

// A text of the "ETC" document to the player.
void EtcNotice(OrvelPlayer& player, const char* key) {
    std::string text(g_ETCScript.ss_GetScrString(key));
    player.so_ply_Notice(text.c_str());
}

// The dungeon row of a key and level; none for a level the selection never offers.
const uint8_t* DungeonRow(const Name5& key, uint32_t level) {
    return level < kLevels ? ZoneFields().fc_FindInstanceDungeonByKey(key, uint8_t(level)) : nullptr;
}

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
enum NPCCheck { kNoRecord, kNoFunction, kNoObject, kNotNPC, kTooFar, kNPCOk };

NPCCheck CheckNPC(OrvelPlayer& player, uint16_t handle, Name5* key) {
    const MobService::NPCRoleRecord* record = MobService::Get().nm_FindNPCRecord(handle);
    if (record == nullptr)
        return kNoRecord;
    if (record->data == nullptr || record->role == nullptr)
        return kNoFunction;
    OrvelObject* npc = g_OrvelObjectManager.som_GetObject(handle);
    if (npc == nullptr)
        return kNoObject;
    if (npc->so_ObjectType() != ObjectKind::NPC)
        return kNotNPC;
    if (player.so_DistanceSquare(npc) > kClickRangeSquare)
        return kTooFar;
    std::memcpy(key->fn_Bytes, record->data + MobService::kNPCDungeonKey, 20);
    return kNPCOk;
}

// The NPC check of a handler; false after logging the failed check's line.
bool NPCPasses(OrvelPlayer& player, uint16_t handle, Name5* key, const char* const (&lines)[kNPCOk]) {
    NPCCheck check = CheckNPC(player, handle, key);
    if (check == kNPCOk)
        return true;
    Fail(lines[check]);
    return false;
}

// 41/12 to the player: the NPC, the dungeon's map name (zeros when none is
// known) and the levels offered.
void SendLevelMenu(OrvelPlayer& player, uint16_t npc, const Name3* map, const uint32_t* levels, uint8_t count,
                   const char* tooLong) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    PacketBuild b(out, 41, 12);
    b.u16(npc);
    if (map != nullptr)
        b.bytes(map->fn_Bytes, 12);
    else
        b.text(nullptr, 12);
    b.u8(count);
    for (uint8_t i = 0; i < count; ++i)
        b.u32(levels[i]);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(tooLong, b.pb_Length());
        return;
    }
    player.so_SendProtocol(out);
}

void SendToWorldManager(PacketBuild& b, const char* tooLong) {
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(tooLong, b.pb_Length());
        return;
    }
    ClusterPort::Get().SendToWorldManager(b.pb_Packet());
}

// A held copy's level, or a free copy taken and made ready for the level;
// the answer and the copy's name.
uint16_t JoinCopy(const uint8_t* keyRow, const uint8_t* levelRow, int32_t group, int32_t kind, uint32_t level,
                  uint32_t* answerLevel, Name3* name) {
    ClusterPort& port = ClusterPort::Get();
    Name3 base = RowMap(keyRow);
    int32_t held = int32_t(kNoLevel);
    FieldMap* copy = g_ClusterManager.cm_FindExistByRegnum(base, group, kind, &held);
    if (copy != nullptr && uint32_t(held) != level) {
        *answerLevel = uint32_t(held);
        *name = base;
        return kOtherLevel;
    }
    if (copy == nullptr) {
        copy = g_ClusterManager.cm_FindEmptyByRegnum(base, group, kind, int32_t(level), g_ServerClock.tick);
        if (copy == nullptr)
            return kNoFreeCopy;
        char film[MapClusterManager::DungeonRowColumn::kFilmWidth + 1] = {};
        std::memcpy(film, levelRow + MapClusterManager::DungeonRowColumn::kFilm, sizeof film - 1);
        port.fm_ClearObject(*copy, MapClusterManager::ObjectMask::kPrepare);
        port.fm_DropFilm(*copy, film);
        copy->fm_SetInstanceLevel(levelRow[InstanceDungeonRow::kLevel]);
        port.fm_PlayFilm(*copy, film);
    }
    *name = copy->fm_Name;
    int32_t players = port.fm_CountPlayers(*copy);
    if (players > kMaxCounted)
        players = kMaxCounted;
    return players < levelRow[MapClusterManager::DungeonRowColumn::kMaxPlayers] ? kFound : kFull;
}

} // namespace

// 41/10 at the dungeon's zone: does the group hold a copy of the dungeon?
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ(WorldManagerSession&,
                                                                                   NETCOMMAND* packet, int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ";
    FUNCTION_TRACE(kName);
    if (!PacketHasLength(kName, n, kCheckEchoLength))
        return;
    Name5 key;
    std::memcpy(key.fn_Bytes, packet + 17, 20);
    const uint8_t* row = ZoneFields().fc_FindInstanceDungeon(key);
    if (row == nullptr)
        return Fail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ InstanceDungeonInfo Data NULL",
                    key);
    if (!HostedHere(row))
        return Fail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ InstanceDungeonInfo "
                    "Invalid Zone Number",
                    key);
    int32_t level = int32_t(kNoLevel);
    bool held = g_ClusterManager.cm_FindExistByRegnum(RowMap(row), PacketField<int32_t>(packet, 7),
                                                      PacketField<int32_t>(packet, 11), &level) != nullptr;
    PacketBuild b(ProtocolPacket::pp_Shared(), 41, 11);
    b.u8(uint8_t(packet[2])).u32(PacketField<uint32_t>(packet, 3)).u16(PacketField<uint16_t>(packet, 15));
    b.u16(held ? kHeld : kNotHeld).u32(held ? uint32_t(level) : kNoLevel);
    SendToWorldManager(b, "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ : Packet Too Long");
}

// 41/9 at the player's zone: the levels the player may choose.
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK(WorldManagerSession&, NETCOMMAND* packet,
                                                                             int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK";
    static const char* const kNPCLines[kNPCOk] = {
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid NPC Handle1",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK NPC Function NULL",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid NPC Handle2",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid NPC Handle3",
        "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK NPC Click Range Over",
    };
    FUNCTION_TRACE(kName);
    if (!PacketHasLength(kName, n, kCheckAckLength))
        return;
    OrvelPlayer* player = g_OrvelObjectManager.som_FindPlayer(PacketField<uint32_t>(packet, 2));
    if (player == nullptr)
        return;
    // The request is answered however this ends, so the player may ask again.
    player->sp_SetDungeonLevelSelectWaiting(0);
    uint16_t npc = PacketField<uint16_t>(packet, 6);
    Name5 key;
    if (!NPCPasses(*player, npc, &key, kNPCLines))
        return;
    uint16_t answer = PacketField<uint16_t>(packet, 8);
    uint32_t levels[kLevels] = {};
    uint8_t count = 0;
    const Name3* menuMap = nullptr;
    Name3 map;
    if (answer == kHeld) {
        uint32_t level = PacketField<uint32_t>(packet, 10);
        if (const uint8_t* row = DungeonRow(key, level)) {
            map = RowMap(row);
            menuMap = &map;
            levels[count++] = row[InstanceDungeonRow::kLevel];
        }
    } else if (answer == kNotHeld) {
        for (uint32_t level = 0; level < kLevels; ++level) {
            const uint8_t* row = DungeonRow(key, level);
            if (row == nullptr)
                continue;
            levels[count++] = row[InstanceDungeonRow::kLevel];
            if (level == 2) {
                map = RowMap(row);
                menuMap = &map;
            }
        }
    } else {
        return Fail("wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid Error Type");
    }
    if (count == 0) {
        EtcNotice(*player, "RecallDisableField");
        return Fail("wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Indun Level Data Null");
    }
    SendLevelMenu(*player, npc, menuMap, levels, count,
                  "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK : Packet Too Long");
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
    if (!PacketHasLength(kName, n, kMenuAckLength))
        return;
    if (player.sp_IsDungeonLevelSelectWaiting() || player::ObjectOps::Of(player).sp_IsTrading(player) ||
        !mob::ObjectOps::Of(player).sma_IsEmpty(player))
        return;
    uint8_t mode = player.so_GetMode();
    if (mode != 1 && mode != 2 && mode != 6)
        return;
    uint16_t npc = PacketField<uint16_t>(packet, 2);
    Name5 key;
    if (!NPCPasses(player, npc, &key, kNPCLines))
        return;
    uint32_t level = PacketField<uint32_t>(packet, 4);
    if (level >= kLevels)
        return Fail("OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Invalid Level Type");
    const uint8_t* row = DungeonRow(key, level);
    if (row == nullptr)
        return Fail("OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Indun Info NULL");
    int32_t group = -1, kind = -1;
    int32_t result = ZoneFields().fc_InstanceLinkCheck(&player, row, &group, &kind);
    uint16_t lowest = 1, highest = PlayerService::Get().LevelCap();
    char map[13] = {};
    std::memcpy(map, row + InstanceDungeonRow::kMapName, 12);
    if (const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(map, row[InstanceDungeonRow::kLevel]))
        lowest = c->minLevel, highest = c->maxLevel;
    if (!ZoneFields().fc_LinkRefuseNotice(&player, result, lowest, highest))
        return;
    PacketBuild b(ProtocolPacket::pp_Shared(), 41, 14);
    b.u8(uint8_t(g_ZoneIPContainer.zipc_OwnMachine())).u8(row[InstanceDungeonRow::kZone]);
    b.u32(player::ObjectOps::Of(player).sp_GetCharNo(player)).i32(group).i32(kind).u16(npc);
    b.bytes(key.fn_Bytes, 20).u32(level);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK : Packet Too Long",
                               b.pb_Length());
        return;
    }
    ClusterPort::Get().SendToWorldManager(b.pb_Packet());
    player.sp_SetDungeonLevelSelectWaiting(1);
}

// 41/16 at the dungeon's zone: the group's copy at the chosen level.
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ(WorldManagerSession&,
                                                                                  NETCOMMAND* packet, int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ";
    FUNCTION_TRACE(kName);
    if (!PacketHasLength(kName, n, kJoinEchoLength))
        return;
    Name5 key;
    std::memcpy(key.fn_Bytes, packet + 17, 20);
    uint32_t level = PacketField<uint32_t>(packet, 37);
    const uint8_t* keyRow = ZoneFields().fc_FindInstanceDungeon(key);
    const uint8_t* levelRow = DungeonRow(key, level);
    if (keyRow == nullptr || levelRow == nullptr)
        return Fail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ InstanceDungeonInfo Data NULL",
                    key);
    if (!HostedHere(keyRow) || !HostedHere(levelRow))
        return Fail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ InstanceDungeonInfo "
                    "Invalid Zone Number",
                    key);
    uint32_t answerLevel = level;
    Name3 name;
    uint16_t answer = JoinCopy(keyRow, levelRow, PacketField<int32_t>(packet, 7), PacketField<int32_t>(packet, 11),
                               level, &answerLevel, &name);
    PacketBuild b(ProtocolPacket::pp_Shared(), 41, 17);
    b.u8(uint8_t(packet[2])).u32(PacketField<uint32_t>(packet, 3)).u16(PacketField<uint16_t>(packet, 15));
    b.u16(answer).u32(answerLevel).bytes(name.fn_Bytes, 12);
    SendToWorldManager(b, "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ : Packet Too Long");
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
    if (!PacketHasLength(kName, n, kJoinAckLength))
        return;
    OrvelPlayer* player = g_OrvelObjectManager.som_FindPlayer(PacketField<uint32_t>(packet, 2));
    if (player == nullptr)
        return;
    // The answer has come, whatever it holds: the player may ask again.
    player->sp_SetDungeonLevelSelectWaiting(0);
    uint16_t npc = PacketField<uint16_t>(packet, 6);
    Name5 key;
    if (!NPCPasses(*player, npc, &key, kNPCLines))
        return;
    uint32_t level = PacketField<uint32_t>(packet, 10);
    Name3 map;
    std::memcpy(map.fn_Bytes, packet + 14, 12);
    switch (PacketField<uint16_t>(packet, 8)) {
    case kFound:
        if (DungeonRow(key, level) == nullptr)
            return Fail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Indun Info NULL");
        ClusterPort::Get().so_LinkToDungeon(player, key, map);
        break;
    case kNoFreeCopy: EtcNotice(*player, "CannotAddAnymore"); break;
    case kNoData: EtcNotice(*player, "RecallDisableField"); break;
    case kFull: EtcNotice(*player, "InstanceDungeonMaxPlayer"); break;
    case kOtherLevel:
        SendLevelMenu(*player, npc, &map, &level, 1,
                      "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK : Packet Too Long");
        break;
    default:
        Fail("WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Invalid Indun Find Error Code");
        break;
    }
}

// 41/2: ask the player whether the group's dungeon is to be released now.
void WorldWorldManagerPackets::wms_Packet_41_2(WorldManagerSession&, NETCOMMAND* packet, int n) {
    constexpr const char* kName = "WorldManagerSession::wms_Packet_41_2";
    FUNCTION_TRACE(kName);
    if (!PacketHasLength(kName, n, kReleaseLength))
        return;
    OrvelPlayer* player = g_OrvelObjectManager.som_FindPlayer(PacketField<uint32_t>(packet, 7));
    if (player == nullptr)
        return;
    MobService::Get().sp_AskDeleteInstanceDungeon(*player, int32_t(uint8_t(packet[2])), PacketField<int32_t>(packet, 3));
}
