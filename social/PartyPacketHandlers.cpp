// The world manager's party (department 14) and raid (department 44)
// commands, and the client's request to hear its party again (14/72).
// Every body is checked against its least length first; a short one is
// logged and dropped.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/PacketReader.h"
#include "social/PartyManufacture.h"
#include "social/PartyPlayer.h"
#include "social/RaidTask.h"
#include "social/SocialPacketHandlers.h"
#include "world/MapClusterManager.h"
#include "world/OrvelPlayer.h"

namespace {

using PartyPlayer = OrvelObjectClass::OrvelPlayer;

// PartyMemberAt copies sizeof PartyMemberData, while the length checks of 14/1, 14/8 and 44/19
// count these 32 bytes: the two must agree, or a copy could run past the packet.
constexpr int kPartyMemberBytes = 32;
constexpr int kListEntryBytes = 31;
// Modes 1-6 may ask for the party's state again.
constexpr uint32_t kMemberInfoModes = 126;
// The kind goes with the group number to the cluster manager, as a party and a raid can have the
// same number.
constexpr int kGroupParty = 0, kGroupRaid = 3;

// The offset counts from the command word, as for PacketField. The caller checks the length
// beforehand; copying makes an unaligned member usable.
party::PartyMemberData PartyMemberAt(const NETCOMMAND* packet, int offset) {
    party::PartyMemberData m;
    std::memcpy(&m, packet + offset, sizeof m);
    return m;
}

// Bad numbers are logged with the number; the command is dropped.
bool PartyNumberOk(const char* text, uint16_t partyNo) {
    if (partyNo < party::kPartyCount) return true;
    g_Assert.ac_AssertFail(text, partyNo);
    return false;
}

// 14/12 and 14/22: the member leaves; a player here also leaves the group's dungeon.
void PartyLeave(const char* name, const char* emptyText, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    const uint16_t partyNo = PacketField<uint16_t>(packet, 2);
    const int32_t charNo = PacketField<int32_t>(packet, 4);
    if (!PartyNumberOk(emptyText, partyNo)) return;
    // Null for a member who is not here: his slot is still removed, and just the dungeon step is
    // left out.
    PartyPlayer* leaver = party::PlayerByCharNo(charNo);
    int kind = kGroupParty;
    uint16_t group = party::kNoParty;
    // Asked first, because pm_MemberLeave takes away the party number the player holds. When this
    // answers false the command ends with the record unchanged.
    if (leaver != nullptr && !party::sp_GetGroup(*leaver, &kind, &group)) return;
    // This order is needed: pm_MemberLeave reads the leaver's slot and the old count, which
    // pm_RemoveMember then changes.
    g_PartyManufacture.pm_MemberLeave(partyNo, charNo);
    g_PartyManufacture.pm_RemoveMember(partyNo, charNo);
    if (leaver != nullptr) MapClusterManager::g_ClusterManager.cm_ExpelFromDungeon(leaver, group, kind);
}

// The raid and the member at the place 44/47, 44/52, 44/57 and 44/62 name.
Raid* RaidPlace(const char* name, NETCOMMAND* packet, int n, int32_t* member) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return nullptr;
    // A place is {party index, slot} in bytes 10 and 11, the last of the 12 checked. The caller
    // gets a raid only when somebody stands at the place, so a non-null answer also means that
    // *member is a character number.
    Raid* r = RaidTask::rt_FindRaid(PacketField<uint16_t>(packet, 2));
    if (r == nullptr) return nullptr;
    *member = r->GetMember(PacketField<uint8_t>(packet, 10), PacketField<uint8_t>(packet, 11));
    return *member != -1 ? r : nullptr;
}

// 44/23 and 44/28: the member leaves the raid and its dungeon.
void RaidLeave(const char* name, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    const uint16_t raidNo = PacketField<uint16_t>(packet, 2);
    // The player comes back from rt_DelPlayer for the dungeon step; null means there is nobody to
    // expel.
    if (PartyPlayer* p = RaidTask::rt_DelPlayer(raidNo, PacketField<int32_t>(packet, 8)))
        MapClusterManager::g_ClusterManager.cm_ExpelFromDungeon(p, raidNo, kGroupRaid);
}

// A member moved or swapped gets the number and record of his new place.
void RaidRebind(Raid& r, int32_t charNo) {
    // Call it after the move or swap, as FindMember has to see the new place. That place may lie
    // in another of the raid's four records, so the player's number and record follow, and the
    // slot's object is pointed at him. For a member who is not here nothing is done.
    PartyPlayer* p = party::PlayerByCharNo(charNo);
    RaidIterator at = r.FindMember(charNo);
    if (p == nullptr || at == r.End()) return;
    party::sp_SetPartyNo(*p, at.PartyNo());
    party::sp_SetPartyRecord(*p, at.Record());
    if (party::PartyMemberRecord* m = at.Member()) m->object = p;
}

} // namespace

// 14/1 {party number, master, first member}.
void SocialWorldManagerPackets::wms_NC_PARTY_FUNDAMENTAL_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PARTY_FUNDAMENTAL_CMD";
    FUNCTION_TRACE(name);
    // 68 bytes: command word and party number, 2 each, and two members of 32.
    if (!PacketHasLength(name, n, 4 + 2 * kPartyMemberBytes)) return;
    const uint16_t partyNo = PacketField<uint16_t>(packet, 2);
    // The range goes first, since pm_GetParty answers a bad number with the shared empty record
    // and not with a slot.
    if (partyNo >= party::kPartyCount || g_PartyManufacture.pm_GetParty(partyNo).memberCount != 0) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_PARTY_FUNDAMENTAL_CMD : New party in nonempty slot", partyNo);
        return;
    }
    const party::PartyMemberData master = PartyMemberAt(packet, 4), member = PartyMemberAt(packet, 4 + kPartyMemberBytes);
    // pm_MakeParty fills the slots, pm_HandleSet finds each player by name and stores his handle,
    // and pm_Sendmemberinfo goes by these handles. Both members need their own pm_HandleSet, which
    // passes over anyone of another zone.
    g_PartyManufacture.pm_MakeParty(master, member, partyNo);
    g_PartyManufacture.pm_HandleSet(partyNo, master);
    g_PartyManufacture.pm_HandleSet(partyNo, member);
    g_PartyManufacture.pm_Sendmemberinfo(partyNo);
}

// 14/8 {party number, member}.
void SocialWorldManagerPackets::wms_NC_PARTY_JOIN_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PARTY_JOIN_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4 + kPartyMemberBytes)) return;
    const uint16_t partyNo = PacketField<uint16_t>(packet, 2);
    if (!PartyNumberOk("WorldManagerSession::wms_NC_PARTY_JOIN_CMD : join to empty party", partyNo)) return;
    const party::PartyMemberData member = PartyMemberAt(packet, 4);
    // A member already in the party is refused by pm_AddMember, and the two steps after it merely
    // bind him again.
    g_PartyManufacture.pm_AddMember(partyNo, member);
    g_PartyManufacture.pm_HandleSet(partyNo, member);
    g_PartyManufacture.pm_Sendmemberinfo(partyNo);
}

void SocialWorldManagerPackets::wms_NC_PARTY_LEAVE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    PartyLeave("WorldManagerSession::wms_NC_PARTY_LEAVE_CMD",
               "WorldManagerSession::wms_NC_PARTY_LEAVE_CMD : leave from empty party", packet, n);
}

void SocialWorldManagerPackets::wms_NC_PARTY_KICKOFF_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    PartyLeave("WorldManagerSession::wms_NC_PARTY_KICKOFF_CMD",
               "WorldManagerSession::wms_NC_PARTY_KICKOFF_CMD : leave from empty party", packet, n);
}

// 14/31 {party number}.
void SocialWorldManagerPackets::wms_NC_PARTY_DISMISS_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PARTY_DISMISS_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t partyNo = PacketField<uint16_t>(packet, 2);
    if (!PartyNumberOk("WorldManagerSession::wms_NC_PARTY_DISMISS_CMD : delete party in empty slot", partyNo)) return;
    MapClusterManager::g_ClusterManager.cm_DeleteDungeon(kGroupParty, partyNo);
    // pm_Break loops over the member count that pm_DeleteParty sets to 0, so it goes first. For a
    // record that is not in use both do nothing.
    g_PartyManufacture.pm_Break(partyNo);
    g_PartyManufacture.pm_DeleteParty(partyNo);
}

// 14/42 {party number, new master's character number}.
void SocialWorldManagerPackets::wms_NC_PARTY_CHANGEMASTER_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PARTY_CHANGEMASTER_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    // No range check here: pm_ChangeMaster refuses a bad number or a stranger itself and leaves
    // the slots alone.
    g_PartyManufacture.pm_ChangeMaster(PacketField<uint16_t>(packet, 2), PacketField<int32_t>(packet, 4));
}

// A login or logout changes nothing in the records, so this and the next command have empty
// bodies.
void SocialWorldManagerPackets::wms_NC_PARTY_LOGIN_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void SocialWorldManagerPackets::wms_NC_PARTY_LOGOUT_CMD(WorldManagerSession&, NETCOMMAND*, int) {}

// 14/77 {party number, boundary grade, looting type, looter}.
void SocialWorldManagerPackets::wms_NC_PARTY_ITEM_LOOTING_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PARTY_ITEM_LOOTING_ZONE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint16_t partyNo = PacketField<uint16_t>(packet, 2);
    if (!PartyNumberOk(name, partyNo)) return;
    party::CLooting& looting = g_PartyManufacture.pm_GetParty(partyNo).looting;
    // A boundary or type above 3 leaves the four grades as they were; the looter is set either
    // way.
    CLooting_SetLootingType(looting, PacketField<uint8_t>(packet, 4), PacketField<uint8_t>(packet, 5));
    looting.looter = PacketField<int32_t>(packet, 6);
}

// 14/79 {party number, count, count entries of 31 bytes}.
void SocialWorldManagerPackets::wms_NC_PARTY_MEMBERINFORM_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PARTY_MEMBERINFORM_ACK";
    FUNCTION_TRACE(name);
    // The length is checked in two steps: 5 bytes to read the count, then the full length for that
    // count, such as 5 + 31 * 3 = 98 for three members. A count of 0 passes and empties a record
    // that had members.
    if (!PacketHasLength(name, n, 5)) return;
    const uint16_t partyNo = PacketField<uint16_t>(packet, 2);
    const uint8_t count = PacketField<uint8_t>(packet, 4);
    // Five slots: a larger count, or a list shorter than it says, is refused whole.
    if (count > party::kMaxMembers) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_PARTY_MEMBERINFORM_ACK : Too many members", count);
        return;
    }
    if (!PacketHasLength(name, n, 5 + kListEntryBytes * count) || !PartyNumberOk(name, partyNo)) return;
    g_PartyManufacture.wms_PartyMemberRefresh(partyNo, reinterpret_cast<const uint8_t*>(packet + 5), count);
}

// 14/94 {party number, looter}.
void SocialWorldManagerPackets::wms_NC_PARTY_LOOTER_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PARTY_LOOTER_ZONE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    const uint16_t partyNo = PacketField<uint16_t>(packet, 2);
    if (!PartyNumberOk(name, partyNo)) return;
    // Just the looter changes; the types set by 14/77 stay.
    g_PartyManufacture.pm_GetParty(partyNo).looting.looter = PacketField<int32_t>(packet, 4);
}

// 14/72: the party's members send their state again.
void SocialClientPackets::sp_NC_PARTY_MEMBERINFOREQ_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int,
                                                        uint16_t) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_PARTY_MEMBERINFOREQ_CMD");
    // The mask has a bit for each mode: 126 is binary 1111110. Mode 3 shifts it to 15, whose low
    // bit lets the request through; modes 0 and 7 give a low bit of 0. The & 31 keeps the shift
    // within 32 bits.
    if ((kMemberInfoModes >> (player.so_GetMode() & 31) & 1u) == 0) return;
    party::so_ply_partymemberlogin(player);
}

// 44/4 {2 bytes, raid number, 4 party numbers, the first party's 5 members}.
void SocialWorldManagerPackets::wms_NC_RAID_ZONE_MAKE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_RAID_ZONE_MAKE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 34)) return;
    // At byte 4, and not 2 as in the raid commands below, because of the 2 bytes in front.
    const uint16_t raidNo = PacketField<uint16_t>(packet, 4);
    uint16_t parties[raid::kParties];
    for (int i = 0; i < raid::kParties; ++i) parties[i] = PacketField<uint16_t>(packet, 6 + 2 * i);
    Raid* r = RaidTask::rt_MakeRaid(raidNo, parties);
    if (r == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_RAID_ZONE_MAKE_CMD Not Make Raid", int(raidNo));
        return;
    }
    // The first party in the order the world manager lists it.
    RaidIterator at = r->Begin();
    // Puts the listed members in place one after another by swaps. With A, B, C there and B, A, C
    // listed, the first step swaps A and B, and the other two already fit. A listed -1 is skipped
    // and uses up no place.
    for (int i = 0; i < party::kMaxMembers; ++i) {
        const int32_t listed = PacketField<int32_t>(packet, 14 + 4 * i);
        if (listed == -1) continue;
        const int32_t there = at.CharNo();
        if (there == -1) continue;
        uint16_t error = 0;
        if (there != listed && !r->SwapMember(there, listed, &error))
            g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_RAID_ZONE_MAKE_CMD swap error", int(raidNo));
        at.Next();
    }
    RaidNearMembers present;
    RaidTask::rt_GetAllMembers(&present, raidNo);
    for (int i = 0; i < present.count; ++i) {
        RaidTask::rt_SendMyData2Raid(*present.members[i]);
        RaidTask::rt_SendMyLocation2Raid(*present.members[i]);
    }
    // The first party's dungeon entry passes to the raid's number and kind, the pair by which
    // 44/7, 44/23 and 44/28 ask for it.
    MapClusterManager::g_ClusterManager.cm_ChangeCategory(parties[0], kGroupParty, raidNo, kGroupRaid);
}

// 44/7 {raid number}.
void SocialWorldManagerPackets::wms_NC_RAID_ZONE_DISMISS_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_RAID_ZONE_DISMISS_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t raidNo = PacketField<uint16_t>(packet, 2);
    // The dungeon goes only when rt_DismissRaid succeeds, so a raid number it refuses deletes
    // nothing.
    if (RaidTask::rt_DismissRaid(raidNo))
        MapClusterManager::g_ClusterManager.cm_DeleteDungeon(kGroupRaid, raidNo);
    else
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_RAID_ZONE_DISMISS_CMD Not Reset Raid", int(raidNo));
}

// 44/11 {raid number, boundary grade, looting type}.
void SocialWorldManagerPackets::wms_NC_RAID_ZONE_LOOTING_TYPE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_RAID_ZONE_LOOTING_TYPE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    Raid* r = RaidTask::rt_FindRaid(PacketField<uint16_t>(packet, 2));
    const uint8_t type = PacketField<uint8_t>(packet, 5);
    if (r != nullptr && type < 4) CLooting_SetLootingType(r->GetLooting(), PacketField<uint8_t>(packet, 4), type);
}

// 44/19 {raid number, party number, party index, 1 byte, character number, member}.
void SocialWorldManagerPackets::wms_NC_RAID_ZONE_MEMBER_JOIN_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_RAID_ZONE_MEMBER_JOIN_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12 + kPartyMemberBytes)) return;
    const uint16_t raidNo = PacketField<uint16_t>(packet, 2);
    raid::JoinData join;
    join.partyNo = PacketField<uint16_t>(packet, 4);
    join.partyIndex = PacketField<uint8_t>(packet, 6);
    join.charNo = PacketField<int32_t>(packet, 8);
    join.member = PartyMemberAt(packet, 12);
    // A player here is told of the raid, and the raid of him. Without a player object the raid
    // gets the newcomer's data by character number instead.
    if (PartyPlayer* p = RaidTask::rt_AddPlayer(raidNo, join)) {
        RaidTask::rt_SendMeRaidPlayersData(*p);
        RaidTask::rt_SendMyData2Raid(*p);
        RaidTask::rt_SendMeRaidPlayersLocation(*p);
    } else {
        RaidTask::rt_SendMemberData2Raid(raidNo, join.member.charNo);
    }
}

void SocialWorldManagerPackets::wms_NC_RAID_ZONE_LEAVE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    RaidLeave("WorldManagerSession::wms_NC_RAID_ZONE_LEAVE_CMD", packet, n);
}

void SocialWorldManagerPackets::wms_NC_RAID_ZONE_VANISH_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    RaidLeave("WorldManagerSession::wms_NC_RAID_ZONE_VANISH_CMD", packet, n);
}

// 44/42 {raid number, source and target: 2 bytes, party index, slot, 20 bytes}.
void SocialWorldManagerPackets::wms_NC_RAID_ZONE_SLOT_MOVE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_RAID_ZONE_SLOT_MOVE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 52)) return;
    Raid* r = RaidTask::rt_FindRaid(PacketField<uint16_t>(packet, 2));
    if (r == nullptr) return;
    // Each end takes 24 bytes: 2 unread, index, slot and 20 unread. The source begins at byte 4
    // and the target at 28, so the target's index is at 30, and the whole is 4 + 24 + 24 = 52.
    const uint8_t fromIndex = PacketField<uint8_t>(packet, 6), fromSlot = PacketField<uint8_t>(packet, 7);
    const uint8_t toIndex = PacketField<uint8_t>(packet, 30), toSlot = PacketField<uint8_t>(packet, 31);
    // Both places are read before anything moves: the answers choose between move and swap and
    // name whom to rebind afterwards. -1 is an empty place.
    const int32_t source = r->GetMember(fromIndex, fromSlot), target = r->GetMember(toIndex, toSlot);
    if (source == -1) return;
    uint16_t error = 0;
    if (target == -1) {
        if (!r->MoveMember(source, toIndex, toSlot, &error)) {
            g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_RAID_ZONE_SLOT_MOVE_CMD Not Change Member ", error);
            return;
        }
        RaidRebind(*r, source);
        return;
    }
    if (!r->SwapMember(source, target, &error)) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_RAID_ZONE_SLOT_MOVE_CMD Not Swap Member ", error);
        return;
    }
    // Both have changed place, perhaps to another party number, and each must be bound to his own.
    RaidRebind(*r, source);
    RaidRebind(*r, target);
}

void SocialWorldManagerPackets::wms_NC_RAID_ZONE_SET_LEADER_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // The command names a place, and RaidPlace turns it into a character number. A -1 never
    // reaches the raid, since RaidPlace then answers null.
    int32_t member = -1;
    uint16_t error = 0;
    if (Raid* r = RaidPlace("WorldManagerSession::wms_NC_RAID_ZONE_SET_LEADER_CMD", packet, n, &member))
        r->SetLeader(member, &error);
}

void SocialWorldManagerPackets::wms_NC_RAID_ZONE_SET_SUB_LEADER_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    int32_t member = -1;
    uint16_t error = 0;
    if (Raid* r = RaidPlace("WorldManagerSession::wms_NC_RAID_ZONE_SET_SUB_LEADER_CMD", packet, n, &member))
        r->SetSubLeader(member, &error);
}

void SocialWorldManagerPackets::wms_NC_RAID_ZONE_DEL_SUB_LEADER_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // The place has to be filled still: with nobody there, DelSubLeader is not called.
    int32_t member = -1;
    uint16_t error = 0;
    if (Raid* r = RaidPlace("WorldManagerSession::wms_NC_RAID_ZONE_DEL_SUB_LEADER_CMD", packet, n, &member))
        r->DelSubLeader(member, &error);
}

void SocialWorldManagerPackets::wms_NC_RAID_ZONE_SET_LOOTER_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // The looter goes by place here, while 14/94 gives a party's looter as a character number.
    int32_t member = -1;
    uint16_t error = 0;
    if (Raid* r = RaidPlace("WorldManagerSession::wms_NC_RAID_ZONE_SET_LOOTER_CMD", packet, n, &member))
        r->SetLooter(member, &error);
}
