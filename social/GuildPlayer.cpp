/*
 * Reads and writes the guild and academy numbers in a player's PlayerState and shows them to
 * others. The setters only store; a caller sets the numbers first and then calls one of the
 * broadcasts, which copies the number into the brief record and sends it to the players in view. A
 * player without a state reads as guild 0 and ignores a set. Two further functions send war
 * requests to the world manager.
 */
#include "social/GuildPlayer.h"

#include "foundation/AssertClass.h"
#include "item/ItemStorage.h"
#include "player/PlayerState.h"
#include "server/ServerLinkSet.h"
#include "world/BriefRecords.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace guild {

namespace {

// The brief record is updated before the packet goes out, so that the record and the packet carry
// the same number.
void GuildBroadcast(Player& p, uint32_t department, uint32_t command, uint32_t shown) {
    uint8_t* brief = p.sp_BriefRecord();
    BriefRecord::Put32(brief, BriefRecord::Char::kGuild, shown);
    // Taken from the academy number whichever broadcast is running, so both numbers must be final
    // before either is called.
    brief[BriefRecord::Char::kGuildFlag] = sp_IsAcademyMember(p) ? 1 : 0;
    PacketBuilder<16> out;
    PacketBuild b(out, department, command);
    b.u16(p.so_GetHandle()).u32(shown);
    ObjectBroadcast_InView(p, out, b.pb_Length(), true);
}

} // namespace

uint32_t sp_GetGuildRegNum(const Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr ? s->guildNo : 0;
}

void sp_SetGuildRegNum(Player& p, uint32_t guildNo) {
    PlayerState* s = PlayerState::Of(p);
    if (s == nullptr) return;
    // Another guild: the withdraw grade of the last one no longer counts.
    if (s->guildNo != guildNo) ItemStorage::ForgetGuildGrade(p);
    // Stored after the comparison above, which needs the old number. Setting the same guild again
    // keeps the grade.
    s->guildNo = guildNo;
}

uint32_t sp_GetAcademyRegNum(const Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr ? s->academyNo : 0;
}

void sp_SetAcademyRegNum(Player& p, uint32_t guildNo) {
    if (PlayerState* s = PlayerState::Of(p)) s->academyNo = guildNo;
}

bool sp_IsAcademyMember(const Player& p) { return sp_GetAcademyRegNum(p) != 0; }

uint32_t sp_StorageGuild(const Player& p) {
    // A player holding both numbers, say guild 5 and academy 9, gets 9.
    return sp_IsAcademyMember(p) ? sp_GetAcademyRegNum(p) : sp_GetGuildRegNum(p);
}

void so_ply_BroadcastGuildInfo(Player& p) { GuildBroadcast(p, 4, 110, sp_GetGuildRegNum(p)); }

void so_ply_BroadcastGuildAcademyInfo(Player& p) { GuildBroadcast(p, 4, 150, sp_GetAcademyRegNum(p)); }

void sp_GuildWarRequest(Player& p, uint32_t own, uint32_t other) {
    (void)p;
    // 0 means no guild, so no request goes out unless both sides have one.
    if (own == 0 || other == 0) return;
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 120);
    b.u32(own).u32(other);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_GuildWarRequest : Packet Too Long", b.pb_Length());
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
}

void wms_GuildWarStatusRequest() {
    PacketBuilder<8> out;
    // This request has no body: the command word alone asks, and 29/149's answer rebuilds the war
    // list.
    PacketBuild b(out, 29, 149);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_GuildWarStatusRequest : Packet Too Long", b.pb_Length());
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
}

} // namespace guild
