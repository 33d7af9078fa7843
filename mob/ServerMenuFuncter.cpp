/*
 * Runs the picked answer of a server menu: each function copies what it needs out of its entry's
 * raw data block and passes it on to a field link, the dungeon ring or a script. The block carries
 * no type tag, so the code that registers an entry must lay out its bytes at exactly the offsets
 * read here. The two link answers share a path into so_LinkTo but differ in their gate: one asks
 * the fields and the NPC conversation, the other the player's menuWithoutRange flag.
 */
#include "mob/ServerMenuFuncter.h"

#include <cstring>
#include <string>

#include "foundation/CallTrace.h"
#include "lua/LuaService.h"
#include "mob/MobPlayerState.h"
#include "mob/NPCConversation.h"
#include "player/PlayerService.h"
#include "server/ProtocolCommands.h"
#include "world/FieldContainer.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/InstanceDungeonRing.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

void ServerMenuFuncter::smfm_Cancel(OrvelObjectClass::OrvelObject& player, uint8_t*) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_Cancel");
    NPCConversation::sp_EndOfTrade(player, true);
    if (MobPlayerState* state = MobPlayerState::Of(player)) {
        state->serverMenu.sma_Reset();
        // Cleared after sma_Reset, so the flag ends false even if the menu's reset function raised
        // it.
        state->menuWithoutRange = false;
    }
}

void ServerMenuFuncter::smfm_Link(OrvelObjectClass::OrvelObject& player, uint8_t* data) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_Link");
    MapLinkRecord link;
    std::memcpy(link.bytes, data, sizeof link.bytes);
    const bool ranged = data[97] == 1;
    uint16_t lowest = 1, highest = 0xFFFF;
    FieldContainer& fields = ZoneFields();
    int32_t code;
    if (ranged) {
        // memcpy because these offsets need not be aligned; bounds of 10 and 20 sit in bytes 98-99
        // and 100-101, inside the 104-byte block.
        std::memcpy(&lowest, data + 98, 2);
        std::memcpy(&highest, data + 100, 2);
        code = fields.fc_LinkCheckMover(&player, &link, lowest, highest);
    } else {
        code = fields.fc_LinkCheck(&player, &link);
        char map[13] = {};
        // The name field may fill all 12 bytes, so the zeroed thirteenth keeps the lookup key
        // terminated.
        std::memcpy(map, link.bytes + MapLinkRecord::kMap, 12);
        const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(map, 0);
        // fc_LinkCheck is not given these bounds; they only feed the refusal notice, as 1 to 150
        // when the map has no condition.
        lowest = c ? c->minLevel : 1;
        highest = c ? c->maxLevel : 150;
    }
    if (!fields.fc_LinkRefuseNotice(&player, code, lowest, highest)) return;
    // Only through a gate still open to the player, whose role lets the link pass.
    if (!NPCConversation::sp_OpenNPCLinkBrenchCheck(player, link)) return;
    player.so_LinkTo(link, 6, 9);
}

void ServerMenuFuncter::smfm_LinkWithoutNPC(OrvelObjectClass::OrvelObject& player, uint8_t* data) {
    MobPlayerState* state = MobPlayerState::Of(player);
    if (state == nullptr || !state->menuWithoutRange) return;
    MapLinkRecord link;
    std::memcpy(link.bytes, data, sizeof link.bytes);
    player.so_LinkTo(link, 6, 9);
    // One raised flag pays for one move: a second answer stops at the check above until it is
    // raised again.
    state->menuWithoutRange = false;
}

void ServerMenuFuncter::smfm_LinkToDungeon(OrvelObjectClass::OrvelObject& player, uint8_t* data) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_LinkToDungeon");
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    InstanceDungeonRing::FindLayout record{};
    ZoneRing::zr_WriteHead(reinterpret_cast<char*>(&record),
                           ZoneRing::zr_OwnHead(uint16_t(player.so_OwnHandle()),
                                                player::ObjectOps::Of(player).sp_GetCharNo(player)));
    record.head.word = proto::NC_INSTANCE_DUNGEON_FIND_RNG.Word();
    // The registration number fills bytes 0-3, the key 4-23 and the kind 28-31; bytes 24-27 do not
    // enter the record.
    std::memcpy(&record.regnum, data, 4);
    std::memcpy(record.key.fn_Bytes, data + 4, 20);
    std::memcpy(&record.kind, data + 28, 4);
    record.answer = 2;
    data[24] = 0;
    g_ZoneRingPacketFindInstanceDungeon.zrpb_Request(p, reinterpret_cast<const NETCOMMAND*>(&record),
                                                     InstanceDungeonRing::kFindLength);
}

void ServerMenuFuncter::smfm_DeleteInstanceDungeon(OrvelObjectClass::OrvelObject&, uint8_t* data) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_DeleteInstanceDungeon");
    int32_t kind, regnum;
    // Kind comes first in this block but second in EmptyRequest; swapping either order would
    // address another holder's dungeon.
    std::memcpy(&kind, data, 4);
    std::memcpy(&regnum, data + 4, 4);
    InstanceDungeonRing::EmptyRequest(regnum, kind);
}

void ServerMenuFuncter::smfm_LuaFuncExec(OrvelObjectClass::OrvelObject& player, uint8_t* data) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_LuaFuncExec");
    LuaMenuEntry entry;
    std::memcpy(&entry, data, sizeof entry);
    OrvelObjectClass::OrvelObject* owner = g_OrvelObjectManager.som_GetObject(entry.owner);
    if (owner == nullptr || owner->so_GetSerial() != entry.ownerSerial) return;
    // A name of exactly 20 characters has no terminator in the entry; the bounded length stops
    // there and the string adds one for c_str.
    const std::string function(entry.function, strnlen(entry.function, sizeof entry.function));
    LuaScriptArgument::LuaArgumentNPCClick argument(owner, &player, "");
    owner->so_AIScriptFuncExec2(function.c_str(), argument);
}
