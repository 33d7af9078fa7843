/*
 * Ties each player object to its party and raid records and tells the other members about his
 * points, class, level, position and logout. The last values sent sit in PlayerPartyInfo, the
 * party and raid numbers in PlayerState, and the member slots in g_PartyManufacture; the binding
 * functions write across all three. The routine step compares current values with the last sent
 * and sends only differences, so clearing the last values is how a resend is asked for. Login puts
 * the object pointer into the member's slot and logout takes it out, while the membership itself
 * stays in the record.
 */
#include "social/PartyPlayer.h"
#include "social/GuildTournamentSystem.h"

#include "item/AcademyStorage.h"
#include "item/ItemStorage.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneServer.h"
#include "social/PartyManufacture.h"
#include "social/RaidTask.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"

namespace party {

namespace {

// A move past this squared distance is sent to the party.
constexpr int64_t kPartyMoveSquare = 39999;

#pragma pack(push, 1)
// 14/50: a member's points.
struct PartyMemberState {
    uint16_t command;
    uint8_t one;
    // Fixed 20 bytes: a name that fills them has no terminating zero.
    char name[20];
    uint32_t hp, sp, lp;
};
// 14/51: a member's class, level and maxima.
struct PartyMemberClass {
    uint16_t command;
    uint8_t one;
    char name[20];
    uint8_t charClass;
    uint8_t level;
    uint32_t maxHP, maxSP, maxLP;
    uint8_t one2;
};
// 14/73: a member's position.
struct PartyMemberLocation {
    uint16_t command;
    uint8_t one;
    char name[20];
    int32_t x, y;
};
// 14/74: a member left.
struct PartyMemberLogout {
    uint16_t command;
    char name[20];
};
// 14/96 and 14/97 to the world manager.
struct PartyZoneJoin {
    uint16_t command;
    int32_t memberCharNo;
    int32_t ownCharNo;
};
struct PartyZoneLeave {
    uint16_t command;
    int32_t ownCharNo;
};
#pragma pack(pop)
// Packing 1 matters: 2 + 1 + 20 + 3 * 4 = 35, while default alignment would move hp from offset 23
// to 24 and change the bytes sent.
ZONE_PACKET_LAYOUT(PartyMemberState, 35);
ZONE_PACKET_LAYOUT(PartyMemberClass, 38);
ZONE_PACKET_LAYOUT(PartyMemberLocation, 31);
ZONE_PACKET_LAYOUT(PartyMemberLogout, 22);
ZONE_PACKET_LAYOUT(PartyZoneJoin, 10);
ZONE_PACKET_LAYOUT(PartyZoneLeave, 6);

constexpr ProtocolCommand kMemberState = proto::NC_PARTY_MEMBER_STATE_CMD, kMemberClass = proto::NC_PARTY_MEMBER_CLASS_CMD,
                          kMemberLocation = proto::NC_PARTY_MEMBER_LOCATION_CMD,
                          kMemberLogout = proto::NC_PARTY_MEMBER_LOGOUT_CMD, kZoneJoin = proto::NC_PARTY_ZONE_JOIN_CMD,
                          kZoneLeave = proto::NC_PARTY_ZONE_LEAVE_CMD;

// The new state starts on the shared empty record, so its record pointer can be followed before he
// joins a party.
std::unique_ptr<ObjectFeatureState> MakePartyInfo(OrvelObjectClass::OrvelObject&) {
    return std::make_unique<PlayerPartyInfo>();
}

PlayerState* PartyStateOf(const Player& player) { return PlayerState::Of(player); }

// Copies all 20 bytes whatever the name's length, so out must have that much room.
void CopyName(const Player& player, char out[20]) {
    std::memcpy(out, player::ObjectOps::Of(player).sp_GetCharName(player).fn_Data(), 20);
}

// The record the player's party steps work on: his own pointer, while it
// is his party's record (a stale one from an earlier party sends nothing).
PartyRecord* SendingRecord(const Player& player, const PlayerPartyInfo& info) {
    // After a change from party 12 to party 30, a pointer still at 12's record fails this
    // comparison until sp_SetPartyRecord or sp_SetRaid moves it.
    const uint16_t partyNo = sp_GetPartyNo(player);
    if (partyNo >= kPartyCount || info.record != &g_PartyManufacture.pm_GetParty(partyNo)) return nullptr;
    return info.record;
}

class PartyPlayerOps : public social::ObjectOps {
public:
    void ppi_Clear(OrvelObjectClass::OrvelObject& self) override {
        if (PlayerPartyInfo* info = PlayerPartyInfo::Of(self)) info->ppi_Clear();
    }

    // Sends nothing itself: it repairs the player's own slot, pointing it back at him while he
    // plays. Raid members are passed over, so the one-member rule below does not touch a raid
    // party that holds a single player.
    void sp_SendPartyMemberInform(OrvelObjectClass::OrvelObject& self) override {
        Player* me = CastToPlayer(&self);
        if (me == nullptr) return;
        const uint16_t partyNo = sp_GetPartyNo(*me);
        if (partyNo == kNoParty || sp_GetRaid(*me) != nullptr) return;
        PartyRecord& r = g_PartyManufacture.pm_GetParty(partyNo);
        // A party of one counts as none. Only his own number is dropped here; the record is left
        // as it is.
        if (r.memberCount <= 1) {
            sp_SetPartyNo(*me, kNoParty);
            return;
        }
        const int slot = g_PartyManufacture.pm_FindMemberSlot(partyNo, sp_CharNo(*me));
        if (slot < 0) return;
        PartyMemberRecord& m = r.members[slot];
        if (m.object != me) m.object = me;
        // Done last, so a pending logout wins over the line above and LiveMember gives null for
        // his slot from then on.
        if (sp_IsLoggingOut(*me) || sp_CharNo(*me) != m.data.charNo) m.object = nullptr;
    }

    // Makes three separate comparisons: points, then class with level and maxima, then position.
    // Each sends only on a difference and then stores the values it compared. In a raid the first
    // two go to both the party and the raid, the position to the raid alone.
    void sp_SendMyInform2PartyMember(OrvelObjectClass::OrvelObject& self) override {
        Player* me = CastToPlayer(&self);
        PlayerPartyInfo* info = PlayerPartyInfo::Of(self);
        if (me == nullptr || info == nullptr) return;
        Raid* raid = sp_GetRaid(*me);
        // With neither raid nor party the party work is lowered; sp_SetPartyNo and sp_SetRaid note
        // it again when he joins one.
        if (raid == nullptr && sp_GetPartyNo(*me) == kNoParty) return me->sp_LowerRoutineWork(Player::kWorkParty);
        PartyRecord* record = SendingRecord(*me, *info);
        // A raid member needs a matching party record too: without it this step sends nothing to
        // the raid either.
        if (record == nullptr) return;
        player::ObjectOps& ops = player::ObjectOps::Of(*me);
        const PlayerState* s = PartyStateOf(*me);
        if (s == nullptr) return;
        const int32_t hp = int32_t(points::HP(*me)), sp = int32_t(points::SP(*me)), lp = int32_t(points::LP(*me));
        if (hp != info->lastHP || sp != info->lastSP || lp != info->lastLP) {
            PacketBuilder<64> out;
            if (PartyMemberState* o = out.pp_Layout<PartyMemberState>(kMemberState)) {
                o->one = 1;
                CopyName(*me, o->name);
                o->hp = uint32_t(hp), o->sp = uint32_t(sp), o->lp = uint32_t(lp);
                g_PartyManufacture.pm_Broadcast(*me, *record, out, int(sizeof *o));
            }
            info->lastHP = hp, info->lastSP = sp, info->lastLP = lp;
            if (raid != nullptr) RaidTask::rt_SendMyState2Raid(*me);
        }
        const uint8_t charClass = ops.sp_GetClass(*me), level = s->Level();
        const uint32_t maxHP = ops.so_GetMaxHP(*me), maxSP = ops.so_GetMaxSP(*me), maxLP = s->points.maxLP;
        if (charClass != info->lastClass || level != info->lastLevel || maxLP != info->lastMaxLP ||
            maxHP != info->lastMaxHP || maxSP != info->lastMaxSP) {
            PacketBuilder<64> out;
            if (PartyMemberClass* o = out.pp_Layout<PartyMemberClass>(kMemberClass)) {
                o->one = 1;
                CopyName(*me, o->name);
                o->charClass = charClass, o->level = level;
                o->maxHP = maxHP, o->maxSP = maxSP, o->maxLP = maxLP;
                o->one2 = 1;
                g_PartyManufacture.pm_Broadcast(*me, *record, out, int(sizeof *o));
            }
            info->lastClass = charClass, info->lastLevel = level;
            info->lastMaxHP = maxHP, info->lastMaxSP = maxSP, info->lastMaxLP = maxLP;
            if (raid != nullptr) RaidTask::rt_SendMyData2Raid(*me);
        }
        const int32_t x = me->so_GetLocationX(), y = me->so_GetLocationY();
        // Widened before the subtraction and the squaring: a move of 50000 squares to 2500000000,
        // which is more than 32 signed bits hold.
        const int64_t dx = int64_t(x) - info->lastX, dy = int64_t(y) - info->lastY;
        // The limit works out at 200 units: 199 squared is 39601 and stays quiet, 200 squared is
        // 40000 and is sent. The last position changes only on sending, so small steps add up: two
        // steps of 100 in one direction send at the second.
        if (dx * dx + dy * dy > kPartyMoveSquare) {
            if (raid != nullptr) {
                RaidTask::rt_SendMyLocation2Raid(*me);
            } else {
                PacketBuilder<64> out;
                if (PartyMemberLocation* o = out.pp_Layout<PartyMemberLocation>(kMemberLocation)) {
                    o->one = 1;
                    CopyName(*me, o->name);
                    o->x = x, o->y = y;
                    g_PartyManufacture.pm_Broadcast(*me, *record, out, int(sizeof *o));
                }
            }
            info->lastX = x, info->lastY = y;
        }
    }

    // Only announces the departure; his own slot is cleared by sp_LogoutDuringParty. The storage
    // and tournament releases come first because the party part below returns early in several
    // cases and would skip them.
    void sp_partylogout(OrvelObjectClass::OrvelObject& self) override {
        FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_partylogout");
        Player* me = CastToPlayer(&self);
        if (me == nullptr) return;
        // Leaving the map lets go of the guild storages, or their elements stay in use.
        ItemStorage::sp_GuildStorageRelease(*me);
        if (GuildTournamentSystem* match = gt::SystemOf(*me)) match->PlayerUnRegister(*me);
        GuildAcademyRewardStorage::sp_GuildAcademyRewardStorageRelease(*me);
        // The raid takes in his own party as well, so the party packet is left out and nobody is
        // told twice.
        if (sp_GetRaid(*me) != nullptr) {
            RaidTask::rt_SendLogout2Raid(*me);
            return;
        }
        const uint16_t partyNo = sp_GetPartyNo(*me);
        if (partyNo >= kPartyCount) return;
        PartyRecord& r = g_PartyManufacture.pm_GetParty(partyNo);
        PacketBuilder<32> out;
        PartyMemberLogout* o = out.pp_Layout<PartyMemberLogout>(kMemberLogout);
        if (o == nullptr) return;
        CopyName(*me, o->name);
        const int32_t own = sp_CharNo(*me);
        // The second limit keeps the loop inside the members array even if the count were larger.
        for (int i = 0; i < r.memberCount && i < kMaxMembers; ++i) {
            PartyMemberRecord& m = r.members[i];
            if (m.object == nullptr || m.data.charNo == own) continue;
            Player* p = LiveMember(m);
            // A stale pointer or a member who is himself logging out is unlinked on the way, so
            // later loops pass him at the null test.
            if (p == nullptr || sp_IsLoggingOut(*p)) {
                m.object = nullptr;
                continue;
            }
            LinkHandlers::AppendReply(*p, out, int(sizeof *o), "OrvelObjectClass::OrvelPlayer::sp_partylogout");
        }
    }

    // Logging out is not leaving: the slot keeps the character number, by which sp_PartyLogin
    // finds it again. Name and level are saved as last seen, because rt_SetMemberData shows the
    // stored values while no live player stands in the slot.
    void sp_LogoutDuringParty(OrvelObjectClass::OrvelObject& self) override {
        Player* me = CastToPlayer(&self);
        if (me == nullptr) return;
        const uint16_t partyNo = sp_GetPartyNo(*me);
        if (partyNo != kNoParty) {
            const int slot = g_PartyManufacture.pm_FindMemberSlot(partyNo, sp_CharNo(*me));
            if (slot >= 0) {
                PartyMemberRecord& m = g_PartyManufacture.pm_GetParty(partyNo).members[slot];
                m.object = nullptr;
                m.data.zoneNo = 255;
                m.data.zoneHandle = 0xFFFF;
                CopyName(*me, m.data.name);
                if (const PlayerState* s = PartyStateOf(*me)) m.data.level = s->Level();
                m.data.flag = 0;
            }
        }
        // The pooled object goes to another character next: nothing of this one's party stays.
        if (PlayerPartyInfo* info = PlayerPartyInfo::Of(self)) {
            // Set directly and not through sp_SetRaid with null, which would also reset the party
            // and raid numbers in PlayerState.
            info->record = &EmptyPartyRecord();
            info->raid = nullptr;
        }
    }

    // Rejoins a slot that already exists and never adds a member. It returns false with nothing
    // changed when he has no state, the number is out of range, the party is not in use or no slot
    // carries his character number.
    bool sp_PartyLogin(OrvelObjectClass::OrvelObject& self, uint16_t partyNo) override {
        Player* me = CastToPlayer(&self);
        PlayerState* s = me != nullptr ? PartyStateOf(*me) : nullptr;
        if (s == nullptr || partyNo >= kPartyCount) return false;
        PartyRecord& r = g_PartyManufacture.pm_GetParty(partyNo);
        const int slot = r.InUse() ? g_PartyManufacture.pm_FindMemberSlot(partyNo, sp_CharNo(*me)) : -1;
        if (slot < 0) return false;
        PartyMemberRecord& m = r.members[slot];
        // The pointer and the character number must both stand before so_ply_partymemberlogin
        // runs, since LiveMember checks one against the other.
        m.object = me;
        sp_SetPartyRecord(*me, &r);
        m.data.zoneNo = uint8_t(TheZoneServer().zs_MyServerInfo().zone);
        m.data.charNo = sp_CharNo(*me);
        m.data.zoneHandle = uint16_t(me->so_OwnHandle());
        m.data.worldHandle = s->nWMSHandle;
        CopyName(*me, m.data.name);
        m.data.level = s->Level();
        // This works from the party number in PlayerState and not from the partyNo argument, so
        // that number has to be set before this login step.
        so_ply_partymemberlogin(*me);
        return true;
    }

    // The raid number in PlayerState must be set beforehand. Binding comes first because each send
    // below starts from sp_GetRaid and does nothing without it. With raidDisplay false he is bound
    // and nothing is sent from here.
    void sp_RaidLogin(OrvelObjectClass::OrvelObject& self, bool raidDisplay) override {
        Player* me = CastToPlayer(&self);
        PlayerState* s = me != nullptr ? PartyStateOf(*me) : nullptr;
        if (s == nullptr || s->raidNo == raid::kNoRaid) return;
        Raid* raid = RaidTask::rt_FindRaid(s->raidNo);
        if (raid == nullptr) return;
        sp_SetRaid(*me, raid);
        if (!raidDisplay) return;
        RaidTask::rt_SendMyData2Raid(*me);
        RaidTask::rt_SendMeRaidPlayersData(*me);
        RaidTask::rt_SendMeRaidPlayersLocation(*me);
    }
};

PartyPlayerOps g_partyOps;

} // namespace

// Resets only the comparison values; record and raid stay bound. The LP values can stay, since one
// difference sends the whole packet and an HP of -1 or a level of 0 already differs from a playing
// character's. Movement is then measured from position 0, 0.
void PlayerPartyInfo::ppi_Clear() {
    lastHP = lastSP = -1;
    lastClass = lastLevel = 0;
    lastMaxHP = lastMaxSP = 0;
    lastX = lastY = 0;
}

PlayerPartyInfo* PlayerPartyInfo::Of(const OrvelObjectClass::OrvelObject& player) {
    return player.so_FeatureState<PlayerPartyInfo>(ObjectFeature::Social);
}

Player* LiveMember(const PartyMemberRecord& slot) {
    OrvelObjectClass::OrvelObject* o = slot.object;
    // The -1 test has to come first: sp_CharNo gives -1 for a player without state, and an empty
    // slot would otherwise match him.
    if (o == nullptr || slot.data.charNo == -1) return nullptr;
    // Asking the manager for the object's own handle must give back the same pointer; anything
    // else means the pool slot no longer holds this object.
    if (g_OrvelObjectManager.som_GetObject(o->so_OwnHandle()) != o) return nullptr;
    Player* p = CastToPlayer(o);
    return p != nullptr && sp_CharNo(*p) == slot.data.charNo ? p : nullptr;
}

int32_t sp_CharNo(const Player& player) {
    const PlayerState* s = PartyStateOf(player);
    // -1 stands for no character, so a player without state matches no occupied slot.
    return s != nullptr ? int32_t(s->nCharRegNo) : -1;
}

uint16_t sp_GetPartyNo(const Player& player) {
    const PlayerState* s = PartyStateOf(player);
    return s != nullptr ? s->partyNo : kNoParty;
}

void sp_SetPartyNo(Player& player, uint16_t partyNo) {
    // Changes the number only. The record pointer stays where it was, and SendingRecord holds back
    // his packets until the two agree.
    if (PlayerState* s = PartyStateOf(player)) s->partyNo = partyNo;
    // A sleeping member sends his state at his next round.
    player.sp_NoteRoutineWork(Player::kWorkParty);
    player.sp_Wake();
}

void sp_SetPartyRecord(Player& player, PartyRecord* record) {
    // Null is stored as the shared empty record, so the pointer is never null and sp_PartyRecord
    // can follow it without a test.
    if (PlayerPartyInfo* info = PlayerPartyInfo::Of(player)) info->record = record != nullptr ? record : &EmptyPartyRecord();
    player.sp_Wake();
}

PartyRecord& sp_PartyRecord(const Player& player) {
    PlayerPartyInfo* info = PlayerPartyInfo::Of(player);
    return info != nullptr ? *info->record : EmptyPartyRecord();
}

Raid* sp_GetRaid(const Player& player) {
    const PlayerPartyInfo* info = PlayerPartyInfo::Of(player);
    return info != nullptr ? info->raid : nullptr;
}

void sp_SetRaid(Player& player, Raid* raid) {
    PlayerPartyInfo* info = PlayerPartyInfo::Of(player);
    PlayerState* s = PartyStateOf(player);
    // Setting the raid he already has does nothing, not even a resend. A rebind has to go through
    // null first, as rt_DismissRaid does when the dismissal fails.
    if (info == nullptr || s == nullptr || info->raid == raid) return;
    info->raid = raid;
    if (raid != nullptr) {
        s->raidNo = raid->raidNo;
        // His slot must already be in one of the raid's parties, so callers add the member before
        // they bind him. If no slot is found the raid is still set, but his party number and
        // record keep their earlier values.
        RaidIterator at = raid->FindMember(sp_CharNo(player));
        if (at != raid->End()) {
            s->partyNo = at.PartyNo();
            info->record = at.Record() != nullptr ? at.Record() : &EmptyPartyRecord();
            if (PartyMemberRecord* m = at.Member()) {
                m->object = &player;
                m->data.zoneHandle = uint16_t(player.so_OwnHandle());
                m->data.zoneNo = uint8_t(TheZoneServer().zs_MyServerInfo().zone);
            }
        }
    } else {
        // Unbinds his side only; the slots and the member count are the work of Raid::DelMember
        // and Raid::Dismiss.
        s->partyNo = kNoParty;
        s->raidNo = raid::kNoRaid;
        info->record = &EmptyPartyRecord();
    }
    // The new group has seen none of his values, so the next round must find them all different.
    info->ppi_Clear();
    player.sp_NoteRoutineWork(Player::kWorkParty);
    player.sp_Wake();
}

bool sp_GetGroup(const Player& player, int* kind, uint16_t* number) {
    // The raid is asked first because a raid member carries a party number too: in raid 5 with
    // party 40 the answer is kind 3 and number 5, not 0 and 40.
    if (const Raid* raid = sp_GetRaid(player)) {
        *kind = 3, *number = raid->raidNo;
        return true;
    }
    const uint16_t partyNo = sp_GetPartyNo(player);
    if (partyNo == kNoParty) return false;
    *kind = 0, *number = partyNo;
    return true;
}

bool sp_IsLoggingOut(const Player& player) {
    const PlayerState* s = PartyStateOf(player);
    // A player without state counts as not logging out.
    return s != nullptr && s->scheduler.ts_LogoutPending();
}

void sp_ForgetPartySent(Player& player) {
    if (PlayerPartyInfo* info = PlayerPartyInfo::Of(player)) info->ppi_Clear();
    player.sp_Wake();
}

// The newcomer knows nobody's values and nobody knows his, so each live member, himself included,
// forgets what he sent and sends anew at his next round.
void so_ply_partymemberlogin(Player& player) {
    const uint16_t partyNo = sp_GetPartyNo(player);
    if (partyNo >= kPartyCount) return;
    const PartyRecord& r = g_PartyManufacture.pm_GetParty(partyNo);
    for (int i = 0; i < r.memberCount && i < kMaxMembers; ++i)
        if (Player* p = LiveMember(r.members[i])) sp_ForgetPartySent(*p);
}

// Prints the stored member data, not the live players' values. "Ext" says only that the slot holds
// a pointer; LiveMember is not asked.
void so_ply_SendPartyInformTo(Player& player, Player& viewer) {
    const PlayerState* s = PartyStateOf(player);
    if (s == nullptr) return;
    player::ObjectOps& view = player::ObjectOps::Of(viewer);
    char name[21];
    player::ObjectOps::Of(player).sp_GetCharName(player).n5_ToCString(name);
    char text[256];
    snprintf(text, sizeof text, "PartyRegNum[%d]CharRegNum[%d]HndW[%d]HndZ[%d]CharID[%s]", int(s->partyNo),
             int(s->nCharRegNo), int(s->nWMSHandle), int(player.so_OwnHandle()), name);
    view.so_ply_Notice(viewer, text);
    const PartyRecord& r = g_PartyManufacture.pm_GetParty(s->partyNo);
    snprintf(text, sizeof text, "Party member : %d\n", int(r.memberCount));
    view.so_ply_Notice(viewer, text);
    for (int i = 0; i < r.memberCount && i < kMaxMembers; ++i) {
        const PartyMemberData& m = r.members[i].data;
        // One byte longer than the stored name and zeroed, so a name of the full 20 bytes still
        // ends in a zero for the %s below.
        char id[21] = {};
        std::memcpy(id, m.name, 20);
        snprintf(text, sizeof text, "RegNum[%d]hndZ[%d]hndW[%d]CharID[%s]Level[%d]Flag[%d]Merchine[%d]Obj[%s]",
                 int(m.charNo), int(m.zoneHandle), int(m.worldHandle), id, int(m.level), int(m.flag), int(m.zoneNo),
                 r.members[i].object != nullptr ? "Ext" : "NULL");
        view.so_ply_Notice(viewer, text);
    }
}

// Only asks the world manager; no number or record changes here. A player who already has a party
// sends nothing.
void so_ply_PartyZoneJoinCmd(Player& player, int32_t charNo) {
    if (charNo == -1 || sp_GetPartyNo(player) != kNoParty) return;
    PacketBuilder<16> out;
    if (PartyZoneJoin* o = out.pp_Layout<PartyZoneJoin>(kZoneJoin)) {
        o->memberCharNo = charNo;
        o->ownCharNo = sp_CharNo(player);
        WorldManagerLinks().sls_SendPacket(out);
    }
}

// Sent whatever his party number is, unlike the join, and it leaves his number and record as they
// are.
void so_ply_PartyZoneLeaveCmd(Player& player) {
    PacketBuilder<16> out;
    if (PartyZoneLeave* o = out.pp_Layout<PartyZoneLeave>(kZoneLeave)) {
        o->ownCharNo = sp_CharNo(player);
        WorldManagerLinks().sls_SendPacket(out);
    }
}

Player* PlayerByCharNo(int32_t charNo) {
    // -1 is caught before the cast, which would turn it into 4294967295 and look for a character
    // of that number.
    return charNo == -1 ? nullptr : WorldService::Get().som_FindPlayer(uint32_t(charNo));
}

Player* PlayerByHandle(uint16_t handle) { return handle == 0xFFFF ? nullptr : WorldService::Get().som_GetPlayer(handle); }

// The table gets the address of g_partyOps, which lives at namespace scope and so stays valid for
// as long as the program runs.
void InstallPartyPlayerOps() {
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Social, ObjectKind::Player, &MakePartyInfo);
    ObjectOpsTable<social::ObjectOps>::Install(ObjectKind::Player, &g_partyOps);
}

} // namespace party
