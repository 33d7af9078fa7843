/*
 * Carries a player's talk with an NPC from the click, through menu answers, to its end. A click
 * finds the object by handle, checks reach and goes either to the object's script or to
 * InteractWithNPC, which records the NPC's entry and then lets a quest, a menu question to the
 * client or the entry's role take over. A menu question leaves a link at the player's position,
 * and the later answer runs the role only while that link holds. The state lives in
 * MobPlayerState, with the open handle copied to PlayerState. Handlers look the NPC up again for
 * each packet, since it may have gone or moved in between.
 */
#include "mob/NPCConversation.h"

#include <algorithm>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"
#include "foundation/MobDataBox.h"
#include "lua/LuaService.h"
#include "mob/MobTables.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/ProtocolPacket.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/ObjectMode.h"
#include "world/OrvelMob.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ScriptInterrupts.h"
#include "world/SubLayerInteract.h"
#include "world/WorldService.h"

using OrvelObjectClass::OrvelObject;

namespace NPCConversation {

namespace {

constexpr uint32_t kTalkModes = kModesMoving;
// A server menu may also be answered as a corpse.
constexpr uint32_t kMenuModes = kModesMoving | ModeBit(kModeDead);

MobPlayerState* State(OrvelObject& player) { return MobPlayerState::Of(player); }

// Null when the object is no player or has no PlayerState, so callers test the result before
// writing.
PlayerState* Own(OrvelObject& player) {
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    return p != nullptr ? PlayerState::Of(*p) : nullptr;
}

// Keeps the two copies of the open handle in step; writing one alone would let them disagree.
// 0xFFFF stands for no conversation.
void SetOpenNPC(OrvelObject& player, uint16_t handle) {
    if (MobPlayerState* s = State(player)) s->openHandle = handle;
    if (PlayerState* s = Own(player)) s->openNPC = handle;
}

// Compares squares, so no root is needed: 1000 units give 1000000, and a player exactly that far
// away still counts as within.
bool Within(OrvelObject& player, int32_t x, int32_t y) {
    return player.so_DistanceSquareTo(x, y) <= kTalkRangeSquare;
}

} // namespace

// The player's map is tested for null first, because two objects without a map would otherwise
// compare as standing on the same one. The limit is inclusive: offsets of 600 and 800 give 360000
// + 640000 = 1000000, which still passes.
bool sp_CanReach(OrvelObject& player, OrvelObject& object) {
    // A hidden event NPC keeps its map but is not on it.
    return player.so_GetFieldMap() != nullptr && object.so_IsMarked() &&
           object.so_GetFieldMap() == player.so_GetFieldMap() &&
           player.so_IsSameDimension(&object) && SubLayer::so_SubLayer_CanSee(&player, &object) &&
           player.so_DistanceSquare(&object) <= kTalkRangeSquare;
}

// A player without state gives the same 0xFFFF that sp_EndOfTrade stores, so callers need not tell
// the two cases apart.
uint16_t sp_GetOpenNPC(OrvelObject& player) {
    MobPlayerState* s = State(player);
    return s != nullptr ? s->openHandle : 0xFFFF;
}

void SetStorageOpen(OrvelObject& player, bool open) {
    if (PlayerState* s = Own(player)) s->storageKeeper = open;
}

// Stores the player's own position, not the NPC's, so nml_GetNPC measures how far the player has
// walked since the menu opened.
void SetMenuLink(OrvelObject& player, NPCRoleBase* role) {
    MobPlayerState* s = State(player);
    if (s == nullptr) return;
    s->menuLink.role = role;
    s->menuLink.x = player.so_GetLocationX();
    s->menuLink.y = player.so_GetLocationY();
    s->menuLink.map = player.so_GetFieldMap();
}

// A lookup with a side effect: when the link no longer holds, the whole conversation ends, server
// menu included. After a null answer openEntry is cleared, so a caller must not go on using it.
NPCRoleBase* nml_GetNPC(OrvelObject& player) {
    MobPlayerState* s = State(player);
    if (s == nullptr) return nullptr;
    const NPCMenuLink& link = s->menuLink;
    // The map is also tested for null, since a link made off any map would otherwise match a
    // player who is off the map now.
    if (link.role != nullptr && link.map == player.so_GetFieldMap() && player.so_GetFieldMap() != nullptr &&
        Within(player, link.x, link.y))
        return link.role;
    sp_EndOfTrade(player, true);
    return nullptr;
}

// A set openEntry is the sign of a running conversation. Without one the call changes nothing, so
// calling it twice does no harm, but it does not clear a leftover menu link or server menu either.
void sp_EndOfTrade(OrvelObject& player, bool resetServerMenu) {
    MobPlayerState* s = State(player);
    if (s == nullptr || s->openEntry == nullptr) return;
    // The role hears of the end first, while the entry, the link and the open handle are still in
    // place for it to read.
    if (s->openEntry->role != nullptr) s->openEntry->role->nrb_EndOfTrade(player);
    s->openEntry = nullptr;
    s->menuLink.role = nullptr;
    // With false, an open server menu and its freedom from the range check outlive the
    // conversation.
    if (resetServerMenu) {
        s->serverMenu.sma_Reset();
        s->menuWithoutRange = false;
    }
    SetStorageOpen(player, false);
    SetOpenNPC(player, 0xFFFF);
}

// The handle comparison leaves a player alone who has meanwhile turned to another NPC.
void sp_EndOfTradeWith(OrvelObject& player, uint16_t npcHandle, bool resetServerMenu) {
    if (sp_GetOpenNPC(player) == npcHandle) sp_EndOfTrade(player, resetServerMenu);
}

void so_BroadcastEndOfTrade(OrvelObject& npc) {
    // The callback captures nothing and gets its data through a void pointer, so the NPC travels
    // in this record on the stack, which must live until the walk returns.
    struct Context {
        OrvelObject* npc;
    } context{&npc};
    WorldService::Get().som_ForEachPlayer(
        [](OrvelObjectClass::OrvelPlayer& player, void* c) {
            OrvelObject* npc = static_cast<Context*>(c)->npc;
            if (player.so_GetFieldMap() == npc->so_GetFieldMap())
                sp_EndOfTradeWith(player, uint16_t(npc->so_OwnHandle()), true);
            return true;
        },
        &context);
}

// Asks the open NPC's role whether the link is one it offers. A refusal only answers false; the
// conversation itself stays open.
bool sp_OpenNPCLinkBrenchCheck(OrvelObject& player, const MapLinkRecord& link) {
    MobPlayerState* s = State(player);
    if (s == nullptr || s->openEntry == nullptr || s->openEntry->role == nullptr) return false;
    // The gate must still stand where the player can talk to it.
    OrvelObject* npc = g_OrvelObjectManager.som_GetObject(sp_GetOpenNPC(player));
    if (npc == nullptr || !sp_CanReach(player, *npc)) return false;
    return s->openEntry->role->nrb_LinkBrenchCheck(link);
}

// True when a quest, the menu question or the role took the click. The caller must have checked
// reach already, as sp_NC_ACT_NPCCLICK_CMD does, because this method does not.
bool InteractWithNPC(OrvelObject& player, OrvelObject& npc) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::InteractWithNPC");
    MobPlayerState* s = State(player);
    if (s == nullptr || !ModeIn(player.so_GetMode(), kTalkModes)) return false;
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    if (g_MobDataBox.mdb_GetType(ops.sp_GetMobIndex(player)) == 17) return false;
    const uint16_t handle = uint16_t(npc.so_OwnHandle());
    NPCEntry* entry = g_NPCManager.nm_FindNPC(handle);
    // An object without an entry has no row or role to talk through, so a conversation opened
    // earlier ends as well.
    if (entry == nullptr) {
        sp_EndOfTrade(player, true);
        return false;
    }
    // Recorded before the quest call and the row check, because sp_EndOfTrade resets nothing while
    // openEntry is null.
    s->openEntry = entry;
    SetOpenNPC(player, handle);
    s->openMobId = npc.so_GetMobID();
    const int quest = script::ObjectOps::Of(player).CQuest_NPCTalk(player, npc, s->openMobId);
    // Both 1 and 2 finish the click here, but only 1 opens a menu link, without which a later
    // menu-ask answer would be refused. Any other result goes on to the NPC's own row.
    if (quest == 1) {
        SetMenuLink(player, &NPCRoleBase::Plain());
        return true;
    }
    if (quest == 2) return true;
    if (entry->row == nullptr || entry->role == nullptr) {
        sp_EndOfTrade(player, true);
        return false;
    }
    if (entry->row[NPCManager::kMenuAskOffset] != 0) {
        // 8/28: the client may open its NPC menu (the monster id, not the handle).
        PacketBuilder<8> out;
        char* p = out.pp_SetProtocol(DEPT_ACT, 28);
        // The body follows the two-byte command word, so the length is 2 + 2 = 4.
        std::memcpy(p + 2, &s->openMobId, 2);
        if (out.pp_SetPacketLen(4))
            player.so_SendProtocol(out);
        else
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPCCLICK_CMD : Packet Too Long", 4);
        // The role does not run yet: the client's answer arrives at sp_NC_ACT_NPCMENUOPEN_ACK,
        // which needs this link to find the conversation still valid.
        SetMenuLink(player, &NPCRoleBase::Plain());
        return true;
    }
    entry->role->nrb_Role(player, *entry, handle);
    return true;
}

// Script bindings come before table roles: a click that a script takes never reaches
// InteractWithNPC.
void sp_NC_ACT_NPCCLICK_CMD(OrvelObject& player, const uint8_t* body, size_t length) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPCCLICK_CMD");
    if (length < 2) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPCCLICK_CMD : Short packet", int(length));
        return;
    }
    if (!ModeIn(player.so_GetMode(), kTalkModes)) return;
    uint16_t handle;
    // Copied bytewise, since the packet body need not be aligned for a 16-bit read.
    std::memcpy(&handle, body, 2);
    OrvelObject* object = g_OrvelObjectManager.som_GetObject(handle);
    if (object == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPCCLICK_CMD : NPC not found", handle);
        sp_EndOfTrade(player, true);
        return;
    }
    // Nothing runs for an object the player could not talk to.
    if (!sp_CanReach(player, *object)) {
        sp_EndOfTrade(player, true);
        return;
    }
    object->so_SetLastClicker(player.so_OwnHandle());
    // The films of the player's map hear the click (modes 1, 2 and 6 only).
    const uint8_t mode = player.so_GetMode();
    if (mode == 1 || mode == 2 || mode == 6)
        if (auto* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap())) {
            // Zero-filled first, so a shorter name is padded with zeros; a name as long as the
            // field is stored without a terminator.
            ScriptInterrupt::ClickEvent click{};
            if (OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(object))
                if (const char* index = mob->so_GetIndexName())
                    std::memcpy(click.index, index, strnlen(index, sizeof click.index));
            click.npc = handle;
            map->fm_ScriptInterrupt(ScriptInterrupt::sim_NPCClick, &click);
        }
    const uint8_t kind = object->so_ObjectType();
    // A scripted monster or door always calls its click function (an empty
    // name is a reported failure); an NPC only when its slot is set.
    const AIScriptBinding& ai = object->so_GetAIBinding();
    if (ai.instance != nullptr && (kind == ObjectKind::Mob || kind == ObjectKind::Door ||
                                   (kind == ObjectKind::NPC && ai.names[AIScriptBinding::NPCClick][0] != 0))) {
        LuaScriptArgument::LuaArgumentNPCClick argument(object, &player, "");
        object->so_AIScriptFuncExec2(ai.names[AIScriptBinding::NPCClick], argument);
        sp_EndOfTrade(player, true);
        return;
    }
    // Monsters and doors without a script have no role to fall back on, so the click only closes
    // what was open.
    if (kind == ObjectKind::Mob || kind == ObjectKind::Door) {
        sp_EndOfTrade(player, true);
        return;
    }
    InteractWithNPC(player, *object);
}

void sp_NC_ACT_NPCMENUOPEN_ACK(OrvelObject& player, const uint8_t* body, size_t length) {
    if (length < 1) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPCMENUOPEN_ACK : Short packet", int(length));
        return;
    }
    MobPlayerState* s = State(player);
    if (s == nullptr || !ModeIn(player.so_GetMode(), kTalkModes)) return;
    if (s->openEntry == nullptr) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPCMENUOPEN_ACK : MenuAck not during npc process", 0);
        return;
    }
    NPCEntry* entry = s->openEntry;
    // nml_GetNPC runs before the answer byte is read, so a player who has walked off loses the
    // conversation even when he declines. Any answer but 1 leaves it open without running the
    // role.
    if (entry->role == nullptr || nml_GetNPC(player) == nullptr || body[0] != 1) return;
    const uint16_t handle = sp_GetOpenNPC(player);
    OrvelObject* npc = g_OrvelObjectManager.som_GetObject(handle);
    // The link covers only the player's own walking; this check catches an NPC that has vanished,
    // been hidden or moved away.
    if (npc == nullptr || !sp_CanReach(player, *npc)) {
        sp_EndOfTrade(player, true);
        return;
    }
    entry->role->nrb_Role(player, *entry, handle);
}

// Unlike the menu-ask answer, this one goes to the NPC's script event and not to its role, and it
// needs no menu link.
void sp_NC_ACT_NPC_MENU_CMD(OrvelObject& player, const uint8_t* body, size_t length) {
    if (length < 1) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPC_MENU_CMD : Short packet", int(length));
        return;
    }
    if (!ModeIn(player.so_GetMode(), kTalkModes)) return;
    const uint16_t handle = sp_GetOpenNPC(player);
    OrvelObject* npc = g_OrvelObjectManager.som_GetObject(handle);
    if (npc == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_NPC_MENU_CMD : NPC not found", handle);
        return;
    }
    if (!sp_CanReach(player, *npc)) {
        sp_EndOfTrade(player, true);
        return;
    }
    LuaScriptArgument::LuaArgumentNPCMenu argument(npc, &player, body[0]);
    npc->so_AIScriptEvent(AIScriptBinding::NPCMenu, argument);
}

void sp_NC_MENU_SERVERMENU_ACK(OrvelObject& player, const uint8_t* body, size_t length) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MENU_SERVERMENU_ACK");
    MobPlayerState* s = State(player);
    if (s == nullptr) return;
    if (length < 1) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_MENU_SERVERMENU_ACK : Short packet", int(length));
        return;
    }
    // Distance counts only for a menu that asked for the check, and is measured from where the
    // menu opened.
    const bool outOfRange = s->serverMenu.sma_RangeCheck() == 1 &&
                            !Within(player, s->serverMenu.sma_OpenX(), s->serverMenu.sma_OpenY());
    // menuWithoutRange waives the distance but not the mode: a player in a wrong mode loses the
    // menu either way.
    if (!ModeIn(player.so_GetMode(), kMenuModes) || (!s->menuWithoutRange && outOfRange)) {
        s->menuWithoutRange = false;
        s->serverMenu.sma_Reset();
        return;
    }
    s->serverMenu.sma_Reply(player, body[0], &s->menuWithoutRange);
}

// Keeps a separate copy of the handle, so the reaction can still find the NPC after the
// conversation has closed.
void sp_RememberReactionNPC(OrvelObject& player) {
    if (MobPlayerState* s = State(player)) s->reactionNPC = sp_GetOpenNPC(player);
}

// Sends the first row that matches both the key and the NPC's index name. The remembered handle is
// cleared only after sending, so one purchase brings one reaction at most; without a matching row
// it stays.
void so_ply_NpcReaction(OrvelObject& player, int key) {
    MobPlayerState* s = State(player);
    if (s == nullptr) return;
    OrvelObjectClass::OrvelMob* npc = CastToOrvelMob(g_OrvelObjectManager.som_GetObject(s->reactionNPC));
    if (npc == nullptr || npc->sm_GetMobData() == nullptr) return;
    const MobInfoServer* server = npc->sm_GetMobData()->server;
    if (server == nullptr) return;
    // Padded with zeros to the full 32 bytes, because the row's name is compared whole and not
    // just up to its end.
    uint8_t padded[32] = {};
    const char* name = reinterpret_cast<const char*>(server->raw + MobInfoServerField::kIndexName);
    std::memcpy(padded, name, strnlen(name, std::min<size_t>(sizeof padded, MobInfoServerField::kIndexNameWidth)));
    for (uint32_t i = 0; i < gReactionType.dr_GetRecordCount(); ++i) {
        const ReactionType* row = gReactionType.bdb_GetRow(i);
        if (row == nullptr) break;
        int32_t rowKey, value;
        // Row layout: the key at 0, the 32-byte name at 4 and the value at 4 + 32 = 36.
        std::memcpy(&rowKey, row->raw, 4);
        std::memcpy(&value, row->raw + 36, 4);
        if (rowKey != key || std::memcmp(row->raw + 4, padded, 32) != 0) continue;
        // 8/114: key, NPC handle, value.
        PacketBuilder<16> out;
        // The length of 9 is the command word 2, key 1, handle 2 and value 4.
        char* p = out.pp_SetProtocol(DEPT_ACT, 114);
        p[2] = char(key);
        std::memcpy(p + 3, &s->reactionNPC, 2);
        std::memcpy(p + 5, &value, 4);
        if (!out.pp_SetPacketLen(9)) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_NpcReaction : Packet Too Long", 9);
            return;
        }
        player.so_SendProtocol(out);
        s->reactionNPC = 0xFFFF;
        return;
    }
}

} // namespace NPCConversation
