/*
 * Keeps the raids and sends their members one another's points, data, positions and logouts. A
 * raid has no member list of its own: it holds party numbers, and RaidIterator turns a party index
 * and a slot into a record in g_PartyManufacture, so membership changes go through the party
 * records and the raid adjusts its count afterwards. RaidSystem keeps the raids in an array
 * indexed by raid number. The RaidTask functions join raids to player objects through
 * party::sp_SetRaid: after the records change when a member is added or removed, but before they
 * change on dismissal.
 */
#include "social/RaidTask.h"

#include <cstring>
#include <utility>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "social/PartyManufacture.h"
#include "social/PartyPlayer.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

namespace {

using RaidPlayer = OrvelObjectClass::OrvelPlayer;

constexpr ProtocolCommand kRaidLogout = proto::NC_RAID_MEMBER_LOGOUT_CMD, kRaidState = proto::NC_RAID_MEMBER_STATE_CMD,
                          kRaidData = proto::NC_RAID_MEMBER_DATA_CMD, kRaidLocation = proto::NC_RAID_MEMBER_LOCATION_CMD;

#pragma pack(push, 1)
// 44/34: a member's points.
struct RaidMemberState {
    uint16_t command;
    uint16_t partyNo;
    // Party index and slot give the member's place in the raid, and the packet names him by that
    // place instead of by a character name.
    uint8_t partyIndex;
    uint8_t slot;
    uint32_t hp, sp, lp;
};
// An entry of 44/38.
struct RaidMemberLocation {
    uint16_t partyNo;
    uint8_t partyIndex;
    uint8_t slot;
    int32_t x, y;
};
#pragma pack(pop)
// 2 + 2 + 1 + 1 + 3 * 4 = 18 bytes. A location entry has no command word of its own, 2 + 1 + 1 + 2
// * 4 = 12, because entries are laid back to back behind one head.
ZONE_PACKET_LAYOUT(RaidMemberState, 18);
static_assert(sizeof(RaidMemberLocation) == 12);

// The packet's command word and count byte; entries follow from byte 3.
void RaidListHead(ProtocolPacket& out, ProtocolCommand word, uint8_t count) {
    // The command takes bytes 0 and 1, so the count lands in byte 2 and must fit in one byte.
    out.pp_SetProtocol(word);
    out.pp_Data()[2] = char(count);
}

// Both must stand on the same map, and an object without a map is near nothing. The edge counts as
// near: with range 1000, an offset of 600 and 800 gives 360000 + 640000 = 1000000, equal to the
// squared range. The 64-bit sums keep large offsets from overflowing.
bool RaidNear(const OrvelObjectClass::OrvelObject& a, const OrvelObjectClass::OrvelObject& b, uint32_t range) {
    if (a.so_GetFieldMap() == nullptr || a.so_GetFieldMap() != b.so_GetFieldMap()) return false;
    const int64_t dx = int64_t(a.so_GetLocationX()) - b.so_GetLocationX();
    const int64_t dy = int64_t(a.so_GetLocationY()) - b.so_GetLocationY();
    return dx * dx + dy * dy <= int64_t(range) * range;
}

// The player a slot names here: its live object, else the character by number.
RaidPlayer* RaidSlotPlayer(const RaidIterator& at) {
    const party::PartyMemberRecord* m = at.Member();
    if (m == nullptr || m->data.charNo == -1) return nullptr;
    // The search by number finds a player whose slot has no pointer yet. rt_MakeRaid depends on
    // it, since sp_SetRaid fills in that pointer only afterwards.
    if (RaidPlayer* p = party::LiveMember(*m)) return p;
    return party::PlayerByCharNo(m->data.charNo);
}

} // namespace

// ---- RaidIterator ----

RaidIterator& RaidIterator::Next() {
    // Walks through the unused slots too, so callers must test Member(). After a party's last slot
    // comes slot 0 of the next party, and past the last party it no longer moves, which gives
    // loops one fixed end position.
    if (partyIndex_ >= raid::kParties) return *this;
    if (++slot_ >= party::kMaxMembers) slot_ = 0, ++partyIndex_;
    return *this;
}

uint16_t RaidIterator::PartyNo() const {
    // An end position belongs to no party, so Record() and Member() give null there and CharNo()
    // gives -1.
    if (raid_ == nullptr || partyIndex_ < 0 || partyIndex_ >= raid::kParties) return party::kNoParty;
    return raid_->parties[partyIndex_];
}

party::PartyRecord* RaidIterator::Record() const {
    const uint16_t partyNo = PartyNo();
    return partyNo < party::kPartyCount ? &g_PartyManufacture.pm_GetParty(partyNo) : nullptr;
}

party::PartyMemberRecord* RaidIterator::Member() const {
    party::PartyRecord* r = Record();
    // Members fill a party from slot 0 up, so a slot at or above memberCount is empty whatever old
    // data it holds.
    if (r == nullptr || slot_ < 0 || slot_ >= r->memberCount || slot_ >= party::kMaxMembers) return nullptr;
    return &r->members[slot_];
}

int32_t RaidIterator::CharNo() const {
    const party::PartyMemberRecord* m = Member();
    return m != nullptr ? m->data.charNo : -1;
}

void RaidIterator::SetMemberName(const char name[20]) {
    if (party::PartyMemberRecord* m = Member()) std::memcpy(m->data.name, name, sizeof m->data.name);
}

// ---- Raid ----

void Raid::Clear() {
    raidNo = raid::kNoRaid;
    count = 0;
    for (uint16_t& p : parties) p = party::kNoParty;
    leader = -1;
    // -1 marks a free sub-leader place, the value SetSubLeader looks for.
    for (int32_t& s : subLeaders) s = -1;
    looting.Init();
}

bool Raid::Make(uint16_t number, const uint16_t list[raid::kParties], uint16_t* error) {
    // The comma form used throughout stores the error code first and then returns false. A raid in
    // use is refused before Clear() could wipe it.
    if (raidNo != raid::kNoRaid) return *error = raid::kSlotInUse, false;
    Clear();
    raidNo = number;
    const party::PartyRecord& first = g_PartyManufacture.pm_GetParty(list[0]);
    // Count, leader and first looter are taken from the first party alone; the member in its slot
    // 0 becomes leader, or -1 if it is empty.
    count = first.memberCount;
    leader = first.memberCount > 0 ? first.members[0].data.charNo : -1;
    looting.looter = leader;
    for (int i = 0; i < raid::kParties; ++i) {
        parties[i] = list[i];
        g_PartyManufacture.pm_MarkRaidParty(list[i]);
    }
    return true;
}

bool Raid::JoinMember(const raid::JoinData* data, uint16_t* error) {
    if (data == nullptr) return *error = raid::kNoData, false;
    // The index and the party number must name the same place in this raid, so a request built on
    // another layout is refused before a record changes.
    if (data->partyIndex >= raid::kParties || parties[data->partyIndex] != data->partyNo ||
        data->partyNo == party::kNoParty)
        return *error = raid::kBadJoinParty, false;
    // pm_AddMember answers with the party's own number on success, and any other answer is a
    // refusal. The count goes up only after that.
    if (g_PartyManufacture.pm_AddMember(data->partyNo, data->member) != data->partyNo)
        return *error = raid::kAddRefused, false;
    ++count;
    return true;
}

// Takes the first party with room: if the first is full and the second is not, he goes to the
// second. A refusal from that party ends the search, and the later ones are not tried.
bool Raid::AddMember(const party::PartyMemberData* data, uint16_t* error) {
    if (data == nullptr) return *error = raid::kNoData, false;
    for (uint16_t partyNo : parties) {
        if (partyNo >= party::kPartyCount || g_PartyManufacture.pm_GetParty(partyNo).memberCount >= party::kMaxMembers)
            continue;
        if (g_PartyManufacture.pm_AddMember(partyNo, *data) != partyNo) return *error = raid::kAddRefused, false;
        ++count;
        return true;
    }
    return *error = raid::kRaidFull, false;
}

// Turns pm_RemoveMember's answer into a raid error. Only 0 and 1 are successes, and error is left
// untouched for them.
bool Raid::CheckRemoveResult(int answer, uint16_t* error) {
    switch (answer) {
    case 0:
    case 1: return true;
    case 2: *error = raid::kPartyEnded; return false;
    case 3: *error = raid::kRemoveNoMember; return false;
    case 4: *error = raid::kRemoveNoParty; return false;
    default: *error = raid::kRemoveFailed; return false;
    }
}

bool Raid::DelMember(int32_t charNo, uint16_t* error) {
    RaidIterator at = FindMember(charNo);
    // End() has no record behind it, so this test must come before the iterator is used. -1 is
    // refused as well, being the mark for no character.
    if (charNo == -1 || at == End()) return *error = raid::kNotMember, false;
    if (!CheckRemoveResult(g_PartyManufacture.pm_RemoveMember(at.PartyNo(), charNo), error)) return false;
    // The guard keeps the count from going below zero.
    if (count > 0) --count;
    return true;
}

// Removes the member and appends him to the target party, with every check made before the first
// change. The requested slot is only tested: with 3 members in the target, slots 0 to 2 are
// refused as taken, and a request for a higher one puts him in slot 3.
bool Raid::MoveMember(int32_t charNo, uint8_t partyIndex, uint8_t slot, uint16_t* error) {
    RaidIterator at = FindMember(charNo);
    if (charNo == -1 || at == End()) return *error = raid::kNotMember, false;
    if (partyIndex >= raid::kParties || slot >= party::kMaxMembers) return *error = raid::kBadPlace, false;
    const uint16_t target = parties[partyIndex];
    party::PartyRecord& to = g_PartyManufacture.pm_GetParty(target);
    if (slot < to.memberCount) return *error = raid::kPlaceTaken, false;
    // No room there: he stays where he is.
    const bool sameParty = target == at.PartyNo();
    // A full party is no obstacle when he moves inside it, because his removal makes the room that
    // he then takes.
    if (target >= party::kPartyCount || !to.InUse() || (!sameParty && to.memberCount >= party::kMaxMembers))
        return *error = raid::kAddRefused, false;
    party::PartyRecord& from = *at.Record();
    // Both copies must be taken before the removal, which moves the later members down and so
    // changes what the iterator's slot holds.
    const party::PartyRecord before = from;
    const party::PartyMemberRecord moving = *at.Member();
    if (!CheckRemoveResult(g_PartyManufacture.pm_RemoveMember(at.PartyNo(), charNo), error)) return false;
    if (count > 0) --count;
    if (g_PartyManufacture.pm_AddMember(target, moving.data) != target) {
        // Puts back the whole record, order and pointers included, so a refused move leaves party
        // and count as they were.
        from = before;
        ++count;
        return *error = raid::kAddRefused, false;
    }
    // pm_AddMember was given only the data, so the object pointer is carried over by hand to the
    // last slot, where he was appended. Without it LiveMember would not find him and he would miss
    // raid packets.
    to.members[to.memberCount - 1].object = moving.object;
    ++count;
    return true;
}

// Trades two places by party and slot. Nobody joins or leaves, so the count, the leader and the
// sub-leaders stay the same.
bool Raid::SwapMember(int32_t a, int32_t b, uint16_t* error) {
    RaidIterator x = FindMember(a), y = FindMember(b);
    if (a == -1 || b == -1 || x == End() || y == End()) return *error = raid::kNotMember, false;
    if (!g_PartyManufacture.pm_SwapMember(x.PartyNo(), x.Slot(), y.PartyNo(), y.Slot()))
        return *error = raid::kNotMember, false;
    return true;
}

bool Raid::SetLeader(int32_t charNo, uint16_t* error) {
    if (charNo == -1 || FindMember(charNo) == End()) return *error = raid::kNotMember, false;
    // Success without a change when he already leads.
    if (charNo == leader) return true;
    // A sub-leader who is promoted gives up that place, so nobody holds both ranks through this
    // call.
    for (int32_t& s : subLeaders)
        if (s == charNo) s = -1;
    leader = charNo;
    return true;
}

bool Raid::SetSubLeader(int32_t charNo, uint16_t* error) {
    if (charNo == -1 || FindMember(charNo) == End()) return *error = raid::kNotMemberSub, false;
    // The whole list is checked for him before a free place is taken; otherwise a gap in front of
    // his entry would let him in twice.
    for (int32_t s : subLeaders)
        if (s == charNo) return *error = raid::kAlreadySub, false;
    for (int32_t& s : subLeaders)
        if (s == -1) {
            s = charNo;
            return true;
        }
    return *error = raid::kNoSubPlace, false;
}

bool Raid::DelSubLeader(int32_t charNo, uint16_t* error) {
    for (int32_t& s : subLeaders)
        if (charNo != -1 && s == charNo) {
            s = -1;
            return true;
        }
    return *error = raid::kNotSubLeader, false;
}

bool Raid::SetLooter(int32_t charNo, uint16_t* error) {
    if (charNo == -1 || FindMember(charNo) == End()) return *error = raid::kNotMember, false;
    looting.looter = charNo;
    return true;
}

// Empties all the parties first and deletes them in a second pass. If a removal fails it returns
// before any deletion or Clear(), so the raid keeps its number and can still be found.
bool Raid::Dismiss(uint16_t* error) {
    // Parties of number 0xFFFF hold nobody: passed over, so such a raid's slot is freed too.
    for (uint16_t partyNo : parties) {
        if (partyNo >= party::kPartyCount) continue;
        party::PartyRecord& r = g_PartyManufacture.pm_GetParty(partyNo);
        // Always the first: the later members move down as each leaves.
        while (r.memberCount > 0)
            if (!CheckRemoveResult(g_PartyManufacture.pm_RemoveMember(partyNo, r.members[0].data.charNo), error))
                return false;
    }
    for (uint16_t partyNo : parties)
        if (partyNo < party::kPartyCount) g_PartyManufacture.pm_DeleteParty(partyNo);
    // Sets raidNo back to kNoRaid, which is what makes the slot free for the next raid.
    Clear();
    return true;
}

RaidIterator Raid::FindMember(int32_t charNo) {
    for (RaidIterator at = Begin(); at != End(); at.Next()) {
        // Stops at the first place without a party, so the parties must stand at the front of the
        // list; one behind a gap would not be searched.
        if (at.PartyNo() == party::kNoParty) break;
        // CharNo() gives -1 for an empty slot, so without the second test a search for -1 would
        // return the first empty slot as a member.
        if (at.CharNo() == charNo && at.Member() != nullptr) return at;
    }
    return End();
}

int32_t Raid::GetMember(uint8_t partyIndex, uint8_t slot) const {
    if (partyIndex >= raid::kParties || slot >= party::kMaxMembers) return -1;
    // The iterator wants a non-const raid; the cast is harmless here because only CharNo() is read
    // through it.
    return RaidIterator(const_cast<Raid*>(this), partyIndex, slot).CharNo();
}

// The dice state is kept on the first party and stands for the whole raid; IsDiceRunning reads it
// from the same place.
void Raid::SetDiceRunning(bool running) { g_PartyManufacture.pm_SetDiceRunning(parties[0], running); }

bool Raid::IsDiceRunning() const { return g_PartyManufacture.pm_IsDiceRunning(parties[0]); }

// ---- RaidSystem ----

Raid* RaidSystem::FindRaid(uint16_t raidNo) {
    if (raidNo >= raid::kRaidCount) {
        PrintDebugMessage(1, "Msg", "RaidSystem::FindRaid : INVALID RAID SLOT INDEX : %d", int(raidNo));
        return nullptr;
    }
    // The raid number is also the array index. A slot in use carries its own index as its number,
    // so a free slot gives null.
    return raids_[raidNo].raidNo == raidNo ? &raids_[raidNo] : nullptr;
}

// The caller picks the number here, and with it the slot; MakeRaidFromParty looks for a free one
// itself.
bool RaidSystem::MakeRaid(uint16_t raidNo, const uint16_t parties[raid::kParties], uint16_t* error) {
    if (raidNo >= raid::kRaidCount || raids_[raidNo].raidNo != raid::kNoRaid) return *error = raid::kNoSlot, false;
    return raids_[raidNo].Make(raidNo, parties, error);
}

// Turns an existing party into the first party of a new raid and creates empty parties for the
// other places. raidNo is written only on success.
bool RaidSystem::MakeRaidFromParty(uint16_t partyNo, uint16_t* raidNo, uint16_t* error) {
    *error = raid::kNoSlot;
    if (partyNo == party::kNoParty) return *error = raid::kBadParty, false;
    uint16_t slot = raid::kNoRaid;
    // The loop condition ends the search at the first free slot. If none is free, the error set at
    // the top is the one reported.
    for (uint16_t n = 0; n < raid::kRaidCount && slot == raid::kNoRaid; ++n)
        if (raids_[n].raidNo == raid::kNoRaid) slot = n;
    if (slot == raid::kNoRaid) return false;
    uint16_t list[raid::kParties] = {partyNo, party::kNoParty, party::kNoParty, party::kNoParty};
    for (int i = 1; i < raid::kParties; ++i) {
        // 0xFFF8 is the answer that lets the loop go on. On any other, the parties made so far are
        // deleted again: a failure at i = 3 deletes list[1] and list[2]. list[0] is spared, being
        // the party that existed before.
        if (g_PartyManufacture.pm_NewRaidParty(&list[i]) == 0xFFF8) continue;
        for (int k = 1; k < i; ++k) g_PartyManufacture.pm_DeleteParty(list[k]);
        return *error = raid::kNoRecords, false;
    }
    if (!raids_[slot].Make(slot, list, error)) return false;
    *raidNo = slot;
    return true;
}

bool RaidSystem::Dismiss(uint16_t raidNo, uint16_t* error) {
    *error = raid::kNoSlot;
    Raid* r = raidNo == raid::kNoRaid ? nullptr : FindRaid(raidNo);
    if (r == nullptr) return *error = raid::kUnknownRaid, false;
    return r->Dismiss(error);
}

uint16_t RaidSystem::FindRaidOfMember(int32_t charNo) {
    // Free raids and those with a count of 0 are passed over before the slower search through
    // their slots.
    for (Raid& r : raids_)
        if (r.raidNo != raid::kNoRaid && r.count != 0 && r.FindMember(charNo) != r.End()) return r.raidNo;
    return raid::kNoRaid;
}

void RaidSystem::Clear() {
    for (Raid& r : raids_) r.Clear();
}

// ---- RaidTask ----

namespace RaidTask {

RaidSystem& rt_GetRaidSystem() {
    // Made on the first call and never deleted, so it is still there for code that runs while
    // static objects are being destroyed.
    static RaidSystem* system = new RaidSystem;
    return *system;
}

// kNoRaid is an ordinary answer for "in no raid", so it is turned away before FindRaid could
// report it as a bad index.
Raid* rt_FindRaid(uint16_t raidNo) { return raidNo == raid::kNoRaid ? nullptr : rt_GetRaidSystem().FindRaid(raidNo); }

namespace {

// Every member present: the players of the raid's slots.
int RaidPresent(Raid& r, Player** out) {
    // out needs room for raid::kSlots pointers, as nothing here checks its size. The pointers are
    // only borrowed.
    int n = 0;
    for (RaidIterator at = r.Begin(); at != r.End(); at.Next())
        if (Player* p = RaidSlotPlayer(at)) out[n++] = p;
    return n;
}

void RaidSend(Player& to, ProtocolPacket& out, int n, const char* name) { LinkHandlers::AppendReply(to, out, n, name); }

} // namespace

// The first argument has two meanings. With a list of parties it is the raid number; with a null
// list it is the number of a party, and the raid gets the first free slot.
Raid* rt_MakeRaid(uint16_t raidNo, const uint16_t* parties) {
    uint16_t error = 0;
    if (parties == nullptr) {
        uint16_t made = raid::kNoRaid;
        return rt_GetRaidSystem().MakeRaidFromParty(raidNo, &made, &error) ? rt_FindRaid(made) : nullptr;
    }
    if (!rt_GetRaidSystem().MakeRaid(raidNo, parties, &error)) return nullptr;
    Raid* r = rt_FindRaid(raidNo);
    Player* present[raid::kSlots];
    const int n = RaidPresent(*r, present);
    // Binding waits until the raid is made, because sp_SetRaid looks the player up in its slots to
    // set his party number, record and slot pointer.
    for (int i = 0; i < n; ++i) party::sp_SetRaid(*present[i], r);
    return r;
}

// Null has two causes: the join failed, which is also reported through g_Assert, or it succeeded
// for a character who is not on this server. The member is added first so that sp_SetRaid finds
// his slot.
Player* rt_AddPlayer(uint16_t raidNo, const raid::JoinData& data) {
    Raid* r = rt_FindRaid(raidNo);
    uint16_t error = raid::kUnknownRaid;
    if (r == nullptr || !r->JoinMember(&data, &error)) {
        g_Assert.ac_AssertFail("RaidTask::rt_AddPlayer", error);
        return nullptr;
    }
    Player* p = party::PlayerByCharNo(data.member.charNo);
    if (p != nullptr) party::sp_SetRaid(*p, r);
    return p;
}

Player* rt_DelPlayer(uint16_t raidNo, int32_t charNo) {
    Raid* r = rt_FindRaid(raidNo);
    uint16_t error = raid::kUnknownRaid;
    if (r == nullptr || !r->DelMember(charNo, &error)) {
        g_Assert.ac_AssertFail("RaidTask::rt_DelPlayer :", charNo, error);
        return nullptr;
    }
    // The player is looked up by number because his slot is already gone. If he is not here, the
    // removal still stands and only the unbinding is left out.
    Player* p = party::PlayerByCharNo(charNo);
    if (p != nullptr) party::sp_SetRaid(*p, nullptr);
    return p;
}

bool rt_DismissRaid(uint16_t raidNo) {
    Raid* r = rt_FindRaid(raidNo);
    if (r == nullptr) return false;
    // The players are collected and unbound while the slots still name them; after the dismissal
    // there would be nothing to find them by.
    Player* present[raid::kSlots];
    const int n = RaidPresent(*r, present);
    for (int i = 0; i < n; ++i) party::sp_SetRaid(*present[i], nullptr);
    uint16_t error = 0;
    if (rt_GetRaidSystem().Dismiss(raidNo, &error)) return true;
    // The raid still stands after a failure, so those unbound above are bound to it again.
    for (int i = 0; i < n; ++i) party::sp_SetRaid(*present[i], r);
    return false;
}

// Reaches only live members on the sender's map, the sender included. A sender without a map sends
// nothing.
void rt_Broadcast(Player& sender, ProtocolPacket& packet, int n) {
    Raid* r = party::sp_GetRaid(sender);
    if (r == nullptr || sender.so_GetFieldMap() == nullptr) return;
    for (RaidIterator at = r->Begin(); at != r->End(); at.Next()) {
        const party::PartyMemberRecord* m = at.Member();
        Player* p = m != nullptr ? party::LiveMember(*m) : nullptr;
        if (p != nullptr && p->so_GetFieldMap() == sender.so_GetFieldMap())
            RaidSend(*p, packet, n, "RaidTask::rt_Broadcast");
    }
}

bool rt_GetMembers(RaidNearMembers* list, uint16_t raidNo, const OrvelObjectClass::OrvelObject* centre,
                   uint32_t range) {
    // Reset before the raid is looked up, so a false return still leaves a list that can be
    // walked.
    list->count = 0;
    Raid* r = rt_FindRaid(raidNo);
    if (r == nullptr) return false;
    for (RaidIterator at = r->Begin(); at != r->End() && list->count < raid::kSlots; at.Next()) {
        const party::PartyMemberRecord* m = at.Member();
        Player* p = m != nullptr ? party::LiveMember(*m) : nullptr;
        if (p == nullptr) continue;
        // Distance counts only with both a centre and a range above 0; rt_GetAllMembers passes
        // neither and so gets the members of every map.
        if (centre != nullptr && range != 0 && !RaidNear(*p, *centre, range)) continue;
        list->members[list->count++] = p;
    }
    return true;
}

bool rt_GetNearMembers(RaidNearMembers* list, uint16_t raidNo, const OrvelObjectClass::OrvelObject& centre) {
    return rt_GetMembers(list, raidNo, &centre, raid::kNearRange);
}

bool rt_GetAllMembers(RaidNearMembers* list, uint16_t raidNo) { return rt_GetMembers(list, raidNo, nullptr, 0); }

bool rt_QuestCheck(SocialService::QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                   OrvelObjectClass::OrvelObject& mob, const void* mobData) {
    Player* k = CastToPlayer(&killer);
    Raid* r = k != nullptr ? party::sp_GetRaid(*k) : nullptr;
    if (r == nullptr || check == nullptr) return false;
    RaidNearMembers near;
    // The circle is drawn around the mob, not the killer, so a killer who stands too far away gets
    // no check himself.
    rt_GetNearMembers(&near, r->raidNo, mob);
    for (int i = 0; i < near.count; ++i) check(*near.members[i], killer, mob, mobData);
    // True says that the killer is in a raid, even if nobody was near enough to be checked.
    return true;
}

// Fills an entry from the stored record and then overwrites it with the live player's values if he
// is here. An End() iterator is accepted and gives false, so callers can pass FindMember's result
// straight in; out is written only on success.
bool rt_SetMemberData(RaidMemberData* out, const RaidIterator& at) {
    const party::PartyMemberRecord* m = at.Member();
    if (m == nullptr || m->data.charNo == -1) return false;
    RaidMemberData d{};
    d.partyNo = at.PartyNo();
    d.partyIndex = uint8_t(at.PartyIndex());
    d.slot = uint8_t(at.Slot());
    std::memcpy(d.name, m->data.name, sizeof d.name);
    d.charClass = m->data.charClass;
    d.level = m->data.level;
    if (Player* p = party::LiveMember(*m)) {
        player::ObjectOps& ops = player::ObjectOps::Of(*p);
        std::memcpy(d.name, ops.sp_GetCharName(*p).fn_Data(), sizeof d.name);
        d.charClass = ops.sp_GetClass(*p);
        const PlayerState* s = PlayerState::Of(*p);
        d.level = s != nullptr ? s->Level() : d.level;
        d.maxHP = ops.so_GetMaxHP(*p), d.maxSP = ops.so_GetMaxSP(*p);
        d.maxLP = s != nullptr ? s->points.maxLP : 0;
        d.hp = points::HP(*p), d.sp = points::SP(*p), d.lp = points::LP(*p);
        d.x = p->so_GetLocationX(), d.y = p->so_GetLocationY();
    } else {
        // For a member who is not live the points and position stay 0 from the initialisation
        // above, and the maxima become 1.
        d.maxHP = d.maxSP = d.maxLP = 1;
    }
    *out = d;
    return true;
}

void rt_SendMyState2Raid(Player& player) {
    Raid* r = party::sp_GetRaid(player);
    if (r == nullptr) return;
    // The place is looked up anew for each packet, since moves and removals shift members between
    // slots.
    RaidIterator at = r->FindMember(party::sp_CharNo(player));
    if (at == r->End()) return;
    PacketBuilder<32> out;
    if (RaidMemberState* o = out.pp_Layout<RaidMemberState>(kRaidState)) {
        o->partyNo = at.PartyNo();
        o->partyIndex = uint8_t(at.PartyIndex());
        o->slot = uint8_t(at.Slot());
        o->hp = points::HP(player), o->sp = points::SP(player), o->lp = points::LP(player);
        rt_Broadcast(player, out, int(sizeof *o));
    }
}

void rt_SendMyData2Raid(Player& player) {
    Raid* r = party::sp_GetRaid(player);
    if (r == nullptr) return;
    RaidMemberData d;
    if (!rt_SetMemberData(&d, r->FindMember(party::sp_CharNo(player)))) return;
    PacketBuilder<64> out;
    RaidListHead(out, kRaidData, 1);
    // The entry starts at byte 3, behind the command and the count. The copy checks no size, so
    // the builder must have room for 3 + sizeof(RaidMemberData).
    std::memcpy(out.pp_Data() + 3, &d, sizeof d);
    rt_Broadcast(player, out, 3 + int(sizeof d));
}

namespace {

bool RaidOwnLocation(Player& player, Raid& r, RaidMemberLocation* e) {
    RaidIterator at = r.FindMember(party::sp_CharNo(player));
    if (at == r.End()) return false;
    *e = {at.PartyNo(), uint8_t(at.PartyIndex()), uint8_t(at.Slot()), player.so_GetLocationX(), player.so_GetLocationY()};
    return true;
}

} // namespace

void rt_SendMyLocation2Raid(Player& player) {
    Raid* r = party::sp_GetRaid(player);
    RaidMemberLocation e;
    if (r == nullptr || !RaidOwnLocation(player, *r, &e)) return;
    PacketBuilder<32> out;
    RaidListHead(out, kRaidLocation, 1);
    std::memcpy(out.pp_Data() + 3, &e, sizeof e);
    rt_Broadcast(player, out, 3 + int(sizeof e));
}

void rt_SendMeRaidPlayersData(Player& player) {
    Raid* r = party::sp_GetRaid(player);
    if (r == nullptr) return;
    PacketBuilder<3 + raid::kSlots * sizeof(RaidMemberData)> out;
    int n = 0;
    for (RaidIterator at = r->Begin(); at != r->End(); at.Next()) {
        RaidMemberData d;
        if (!rt_SetMemberData(&d, at)) continue;
        // n counts entries written, not slots visited, so skipped slots leave no gap between
        // entries.
        std::memcpy(out.pp_Data() + 3 + n * sizeof d, &d, sizeof d);
        ++n;
    }
    // The head is written last because the count is known only after the loop.
    RaidListHead(out, kRaidData, uint8_t(n));
    RaidSend(player, out, 3 + n * int(sizeof(RaidMemberData)), "RaidTask::rt_SendMeRaidPlayersData");
}

void rt_SendMeRaidPlayersLocation(Player& player) {
    Raid* r = party::sp_GetRaid(player);
    if (r == nullptr) return;
    // Exchanges positions both ways: the others get his in a packet of its own, then he gets the
    // list of theirs.
    rt_SendMyLocation2Raid(player);
    PacketBuilder<3 + raid::kSlots * sizeof(RaidMemberLocation)> out;
    int n = 0;
    for (RaidIterator at = r->Begin(); at != r->End(); at.Next()) {
        const party::PartyMemberRecord* m = at.Member();
        Player* p = m != nullptr ? party::LiveMember(*m) : nullptr;
        // The null test is needed beside the comparison: two players without a map would otherwise
        // count as being on the same one.
        if (p == nullptr || p->so_GetFieldMap() == nullptr || p->so_GetFieldMap() != player.so_GetFieldMap()) continue;
        const RaidMemberLocation e{at.PartyNo(), uint8_t(at.PartyIndex()), uint8_t(at.Slot()), p->so_GetLocationX(),
                                   p->so_GetLocationY()};
        // Entries of 12 bytes start at 3, 15 and 27, so three members make a packet of 39 bytes.
        std::memcpy(out.pp_Data() + 3 + n * sizeof e, &e, sizeof e);
        ++n;
    }
    RaidListHead(out, kRaidLocation, uint8_t(n));
    RaidSend(player, out, 3 + n * int(sizeof(RaidMemberLocation)), "RaidTask::rt_SendMeRaidPlayersLocation");
}

// Works by number, so it can describe a member who is not here, from his stored data. It goes to
// the live members on every map, where rt_Broadcast stays on the sender's.
void rt_SendMemberData2Raid(uint16_t raidNo, int32_t charNo) {
    Raid* r = rt_FindRaid(raidNo);
    if (r == nullptr) return;
    RaidMemberData d;
    if (!rt_SetMemberData(&d, r->FindMember(charNo))) return;
    PacketBuilder<64> out;
    RaidListHead(out, kRaidData, 1);
    std::memcpy(out.pp_Data() + 3, &d, sizeof d);
    RaidNearMembers all;
    rt_GetAllMembers(&all, raidNo);
    for (int i = 0; i < all.count; ++i)
        RaidSend(*all.members[i], out, 3 + int(sizeof d), "RaidTask::rt_SendMemberData2Raid");
}

// Must run while the player still has his raid and his map, as rt_Broadcast sends nothing without
// them. The length of 22 is the 2-byte command and the 20-byte name.
void rt_SendLogout2Raid(Player& player) {
    PacketBuilder<32> out;
    out.pp_SetProtocol(kRaidLogout);
    std::memcpy(out.pp_Data() + 2, player::ObjectOps::Of(player).sp_GetCharName(player).fn_Data(), 20);
    rt_Broadcast(player, out, 22);
}

} // namespace RaidTask
