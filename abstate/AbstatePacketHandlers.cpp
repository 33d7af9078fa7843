/*
 * Answers five client packets: the four revive commands are handed on to ReviveCommands with only
 * the player, and the cancel request is worked out here. For a cancel, the handler checks the
 * packet and the player's mode, finds the state in the dictionary, and lets EraseAbstate end it
 * and choose the result code, which goes back to the player's own client. A state that names a
 * main state is cancelled only after that main state has been. Packets reach these handlers once
 * AbstatePackets_Register has stored them in g_ClientProtocol.
 */
#include "abstate/AbstatePacketHandlers.h"

#include <cstring>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstatePackets.h"
#include "abstate/ReviveCommands.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "world/ObjectMode.h"
#include "world/OrvelPlayer.h"

using AbnormalStateDictionary::AbState;

namespace {

// Tests the second character too, so a longer name that merely starts with a dash still counts as
// a name.
bool IsNone(const char (&name)[kAbStateNameWidth]) { return name[0] == '-' && name[1] == '\0'; }

} // namespace

uint16_t AbstateClientPackets::EraseAbstate(OrvelObjectClass::OrvelPlayer& player, int index, uint16_t defaultCode) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::EraseAbstate : Not Find Abstate Index :", index);
        return defaultCode;
    }
    if (entry->row == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::EraseAbstate : Not Find AbnormalStateInfo :", index);
        return defaultCode;
    }
    const uint32_t kind = entry->row->StateKind;
    // The kind is judged before the state is looked for on the player, so a kind other than 0, 1
    // or 9 answers kEraseRefused even when the player does not hold it.
    if (kind != 0 && kind != 1 && kind != 9) return kEraseRefused;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    if (!states.so_IsAbstateActive(player, uint16_t(index))) return defaultCode;
    // Both calls are needed: so_AbnormalState_Reset acts on the object, while asl_AbstateReset
    // ends the instance in its list, which leaves at the next routine.
    states.so_AbnormalState_Reset(player, uint16_t(index));
    states.asl_AbstateReset(player, uint16_t(index));
    player.smo_SetParameterChanged();
    return kErased;
}

// The body is not read.
void AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    ReviveCommands::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(player);
}
// The body is not read.
void AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    ReviveCommands::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(player);
}

// A packet of the wrong length, a player outside the kModesOnMap modes, or an index without a
// dictionary row gets no answer at all; other requests are answered with one code.
void AbstateClientPackets::sp_NC_BAT_ABSTATE_ERASE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                       uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_ABSTATE_ERASE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, int(sizeof(AbstatePackets::EraseRequest)))) return;
    if (!ModeIn(player.so_GetMode(), kModesOnMap)) return;
    const int index = PacketField<uint16_t>(packet, 2);
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr || entry->row == nullptr) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_ABSTATE_ERASE_REQ : Not Find Abstate Index :", index);
        return;
    }
    uint16_t result;
    if (IsNone(entry->row->MainStateInx)) {
        result = EraseAbstate(player, index, kEraseNotHeld);
    } else {
        // The copy is one byte longer than the table's field and zero-filled, so a name that uses
        // the full width still ends in a zero for the lookup.
        char mainName[kAbStateNameWidth + 1] = {};
        std::memcpy(mainName, entry->row->MainStateInx, kAbStateNameWidth);
        const AbnormalStateDictionary::AbStateEntry* main = AbState::as_FromName(mainName);
        if (main == nullptr || main->row == nullptr) {
            g_Assert.ac_AssertFail(
                "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_ABSTATE_ERASE_REQ : Not Find MainAbstate Index :", mainName);
            return;
        }
        // The default differs between the two calls: a main state that is not held answers 7282
        // and leaves the requested state alone. Once the main state is erased, the second call's
        // code replaces 7280, so the client gets 7281 if the requested state itself is not held.
        result = EraseAbstate(player, int(main->row->AbStateIndex), kEraseRefused);
        if (result == kErased) result = EraseAbstate(player, index, kEraseNotHeld);
    }
    PacketBuilder<64> out;
    auto* o = out.pp_Layout<AbstatePackets::EraseAnswer>(AbstatePackets::kEraseAnswer);
    if (o == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_ABSTATE_ERASE_REQ : Packet Too Long", 4);
        return;
    }
    o->code = result;
    AbstatePackets::ToOwnClient(player, out);
}

// The body is not read.
void AbstateClientPackets::sp_NC_ITEM_REVIVEITEMUSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    ReviveCommands::sp_NC_ITEM_REVIVEITEMUSE_CMD(player);
}
// The body is not read.
void AbstateClientPackets::sp_NC_SKILL_REPLYREVIVE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    ReviveCommands::sp_NC_SKILL_REPLYREVIVE_CMD(player);
}

// The handlers do not look at the command they are called for, so each constant must be paired
// with its own handler here.
void AbstatePackets_Register() {
    g_ClientProtocol.pft_Store(proto::NC_CHAR_SELFREVIVE_ACCEPT_CMD, &AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_SELFREVIVE_REFUSE_CMD, &AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_BAT_ABSTATE_ERASE_REQ, &AbstateClientPackets::sp_NC_BAT_ABSTATE_ERASE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_REVIVEITEMUSE_CMD, &AbstateClientPackets::sp_NC_ITEM_REVIVEITEMUSE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_SKILL_REPLYREVIVE_CMD, &AbstateClientPackets::sp_NC_SKILL_REPLYREVIVE_CMD);
}
