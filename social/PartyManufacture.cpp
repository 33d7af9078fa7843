/*
 * Keeps the zone's table of parties, indexed directly by party number, and edits membership, slot
 * order and looting in place. Searches read the first memberCount slots, and slot 0 is the
 * master's. Roster edits work on character numbers alone; pm_HandleSet then ties a slot to the
 * player who is here and pm_Sendmemberinfo gives out the party number, so the calls follow in that
 * order. pm_MemberLeave and pm_Break read the slots to take numbers away, so they have to run
 * before the edit that empties them.
 */
#include "social/PartyManufacture.h"

#include <cstring>
#include <utility>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "player/CharacterTitle.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/ZoneServer.h"
#include "social/PartyPlayer.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/WorldService.h"
#include "world/OrvelPlayer.h"

PartyManufacture g_PartyManufacture;

namespace {

// A freed record may still carry old character numbers in its slots, so memberCount decides where
// the search ends. The second bound keeps a count above kMaxMembers from reading past the array.
bool PmHoldsMember(const party::PartyRecord& r, int32_t charNo) {
    for (int i = 0; i < r.memberCount && i < party::kMaxMembers; ++i)
        if (r.members[i].data.charNo == charNo)
            return true;
    return false;
}

int PmCount(const party::PartyRecord& r) { return r.memberCount > party::kMaxMembers ? party::kMaxMembers : r.memberCount; }

uint8_t PmOwnZone() { return uint8_t(TheZoneServer().zs_MyServerInfo().zone); }

// Compared with a squared distance, so no root is needed: 1000 units times 1000, and exactly 1000
// still counts.
constexpr int64_t kPmQuestRangeSquare = 1000000;

} // namespace

// Boundary 2 with type 3 gives the four grades 0, 0, 3, 3; boundary 0 gives the type to all four.
// As the boundary ends at 3, grade 3 takes the type in every accepted call.
bool CLooting_SetLootingType(party::CLooting& looting, uint8_t boundary, uint8_t type) {
    if (boundary > 3 || type > 3) return false;
    for (int grade = 0; grade < 4; ++grade) looting.type[grade] = grade < boundary ? 0 : type;
    return true;
}

PartyManufacture::PartyManufacture() { Clear(); }

void PartyManufacture::Clear() {
    for (auto& r : records_)
        r = party::PartyRecord{};
    inUse_ = 0;
    cursor_ = 0;
}

// A bad number yields the shared empty record, so the caller has a valid reference. Check the
// number before writing through it, or the write lands outside the table.
party::PartyRecord& PartyManufacture::pm_GetParty(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount)
        return party::EmptyPartyRecord();
    return records_[partyNo];
}

// Starts at the cursor and wraps round, so numbers are handed out in turn. With 3998 and 3999
// taken and the cursor at 3998, the third step gives 0 if that is free, and the cursor becomes 1.
// Nothing is reserved: the slot stays free until the caller fills or marks it.
uint16_t PartyManufacture::pm_FindEmptySlot() {
    for (uint32_t step = 0; step < party::kPartyCount; ++step) {
        uint32_t n = (cursor_ + step) % party::kPartyCount;
        const party::PartyRecord& r = records_[n];
        if (!r.raidParty && r.memberCount == 0) {
            cursor_ = (n + 1) % party::kPartyCount;
            return static_cast<uint16_t>(n);
        }
    }
    return party::kNoParty;
}

uint16_t PartyManufacture::pm_SearchMemberParty(int32_t charNo) const {
    for (uint16_t n = 0; n < party::kPartyCount; ++n)
        if (records_[n].InUse() && PmHoldsMember(records_[n], charNo))
            return n;
    return party::kNoParty;
}

// A partyNo out of range asks for a free slot to be picked. One in range is used as given, without
// a test that it is free; the 14/1 handler looks at that beforehand. The slots' object pointers
// are set later, by pm_HandleSet.
uint16_t PartyManufacture::pm_MakeParty(const party::PartyMemberData& master, const party::PartyMemberData& member,
                                        uint16_t partyNo) {
    FUNCTION_TRACE("PartyManufacture::pm_MakeParty");
    if (partyNo >= party::kPartyCount) {
        partyNo = pm_FindEmptySlot();
        if (partyNo == party::kNoParty)
            return party::kNoParty;
    }
    // A master who is already in this same party turns the call into a join; in another party he
    // is refused with 0xFFF9.
    uint16_t masters = pm_SearchMemberParty(master.charNo);
    if (masters != party::kNoParty)
        return masters == partyNo ? pm_AddMember(partyNo, member) : 0xFFF9;
    if (pm_SearchMemberParty(member.charNo) != party::kNoParty)
        return 0xFFFE;
    party::PartyRecord& r = records_[partyNo];
    // A record already in use is counted once.
    if (!r.InUse()) ++inUse_;
    r.memberCount = 2;
    r.members[0].data = master;
    r.members[1].data = member;
    for (int i = 2; i < party::kMaxMembers; ++i)
        r.members[i].data.charNo = -1;
    r.looting.Init();
    r.looting.looter = master.charNo;
    return partyNo;
}

uint16_t PartyManufacture::pm_AddMember(uint16_t partyNo, const party::PartyMemberData& member) {
    if (partyNo >= party::kPartyCount)
        return 0xFFF9;
    party::PartyRecord& r = records_[partyNo];
    if (!r.InUse())
        return 0xFFFA;
    if (r.memberCount >= party::kMaxMembers)
        return 0xFFFB;
    // Asked before the search over the whole table, which would find this party too: the other way
    // round the caller would get 0xFFFE and never 0xFFFD.
    if (PmHoldsMember(r, member.charNo))
        return 0xFFFD;
    if (pm_SearchMemberParty(member.charNo) != party::kNoParty)
        return 0xFFFE;
    r.members[r.memberCount++].data = member;
    return partyNo;
}

// Removing A from A, B, C leaves B, C and returns 1, as B is now master; removing B or C returns
// 0. When one of two leaves, the record is freed and 2 returned. A raid's record lives on with one
// member or none and returns 0 even when slot 0 left.
int PartyManufacture::pm_RemoveMember(uint16_t partyNo, int32_t charNo) {
    if (partyNo >= party::kPartyCount || !records_[partyNo].InUse())
        return 4;
    party::PartyRecord& r = records_[partyNo];
    int slot = pm_FindMemberSlot(partyNo, charNo);
    if (slot < 0)
        return 3;
    int count = PmCount(r);
    for (int i = slot; i + 1 < count; ++i)
        r.members[i] = r.members[i + 1];
    r.members[count - 1].object = nullptr;
    r.members[count - 1].data.charNo = -1;
    r.memberCount = static_cast<uint8_t>(count - 1);
    if (r.raidParty)
        return 0;
    if (r.memberCount > 1)
        return slot == 0 ? 1 : 0;
    r.memberCount = 0;
    --inUse_;
    return 2;
}

// The new master and the old exchange whole slots: A, B, C with C chosen becomes C, B, A.
int PartyManufacture::pm_ChangeMaster(uint16_t partyNo, int32_t charNo) {
    if (partyNo >= party::kPartyCount) return 0;
    party::PartyRecord& r = records_[partyNo];
    const int slot = pm_FindMemberSlot(partyNo, charNo);
    if (slot < 0) {
        PrintDebugMessage(1, "Msg", "%s",
                          "CParty::MemberSetMaster에서 새론 방장이 해당의 파티원이 아님. 어딘가 버그있음");
        return 0;
    }
    std::swap(r.members[0], r.members[slot]);
    return 1;
}

// Neither memberCount is adjusted, so both slots should be filled: a member swapped into a slot
// past the count is not found by the searches. The players' own party number and record are not
// changed either; RaidRebind does that for a raid.
bool PartyManufacture::pm_SwapMember(uint16_t partyA, int slotA, uint16_t partyB, int slotB) {
    if (partyA >= party::kPartyCount || partyB >= party::kPartyCount) return false;
    if (slotA < 0 || slotA >= party::kMaxMembers || slotB < 0 || slotB >= party::kMaxMembers) return false;
    std::swap(records_[partyA].members[slotA], records_[partyB].members[slotB]);
    return true;
}

uint16_t PartyManufacture::pm_NewRaidParty(uint16_t* partyNo) {
    const uint16_t n = pm_FindEmptySlot();
    if (n == party::kNoParty) return party::kNoParty;
    if (n >= party::kPartyCount) return 0xFFF9;
    party::PartyRecord& r = records_[n];
    if (r.InUse()) return 0xFFFC;
    r.memberCount = 0;
    for (party::PartyMemberRecord& m : r.members) m.data.charNo = -1, m.object = nullptr;
    r.raidParty = 1;
    ++inUse_;
    *partyNo = n;
    return 0xFFF8;
}

// Frees the record by its count and raid flag and leaves the slots as they are. The test for
// InUse() keeps a repeated call from lowering inUse_ twice.
void PartyManufacture::pm_DeleteParty(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount || !records_[partyNo].InUse())
        return;
    records_[partyNo].memberCount = 0;
    records_[partyNo].raidParty = 0;
    --inUse_;
}

void PartyManufacture::pm_MarkRaidParty(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount || records_[partyNo].raidParty) return;
    // Asked before the flag is set, since the flag alone makes a record in use; an ordinary party
    // that turns into a raid's is thus not counted again.
    if (!records_[partyNo].InUse()) ++inUse_;
    records_[partyNo].raidParty = 1;
}

uint16_t PartyManufacture::pm_FindParty(int32_t charNo) const {
    for (uint16_t n = 0; n < party::kPartyCount; ++n)
        if (PmHoldsMember(records_[n], charNo))
            return n;
    return party::kNoParty;
}

int PartyManufacture::pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) const {
    if (partyNo >= party::kPartyCount)
        return -1;
    const party::PartyRecord& r = records_[partyNo];
    for (int i = 0; i < r.memberCount && i < party::kMaxMembers; ++i)
        if (r.members[i].data.charNo == charNo)
            return i;
    return -2;
}

OrvelObjectClass::OrvelObject* PartyManufacture::pm_FindMember(uint16_t partyNo, int n) {
    if (partyNo >= party::kPartyCount) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_FindMember : Too large party regnum", partyNo);
        return nullptr;
    }
    const party::PartyRecord& r = records_[partyNo];
    // A raid's record may hold no one, so a slot past the count is a plain null there. An ordinary
    // party has two to five members, and anything else is logged.
    if (r.raidParty)
        return n >= 0 && n < PmCount(r) ? party::LiveMember(r.members[n]) : nullptr;
    if (r.memberCount < 2 || r.memberCount > party::kMaxMembers) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_FindMember : Invalid party member number", r.memberCount);
        return nullptr;
    }
    if (n < 0 || n >= r.memberCount) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_FindMember : sub is too big", n);
        return nullptr;
    }
    return party::LiveMember(r.members[n]);
}

void PartyManufacture::pm_SetDiceRunning(uint16_t partyNo, bool running) {
    if (partyNo < party::kPartyCount) records_[partyNo].diceRunning = running ? 1 : 0;
}

bool PartyManufacture::pm_IsDiceRunning(uint16_t partyNo) const {
    return partyNo < party::kPartyCount && records_[partyNo].diceRunning != 0;
}

void PartyManufacture::pm_Broadcast(OrvelObjectClass::OrvelObject& sender, const party::PartyRecord& record,
                                    ProtocolPacket& packet, int n) {
    FUNCTION_TRACE("PartyManufacture::pm_Broadcast");
    const FieldMapBase* map = sender.so_GetFieldMap();
    if (map == nullptr) return;
    for (int i = 0; i < PmCount(record); ++i) {
        OrvelObjectClass::OrvelPlayer* p = party::LiveMember(record.members[i]);
        if (p == nullptr || p->so_GetFieldMap() != map) continue;
        LinkHandlers::AppendReply(*p, packet, n, "PartyManufacture::pm_Broadcast");
    }
}

// A killer who is no player has no party number and is checked alone. In a party the killer gets
// no call of his own: the loop reaches him as one of the members.
void PartyManufacture::pm_QuestCheck(SocialService::QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                                     OrvelObjectClass::OrvelObject& mob, const void* mobData) {
    if (check == nullptr) return;
    OrvelObjectClass::OrvelPlayer* k = CastToPlayer(&killer);
    const uint16_t partyNo = k != nullptr ? party::sp_GetPartyNo(*k) : party::kNoParty;
    if (partyNo >= party::kPartyCount) {
        check(killer, killer, mob, mobData);
        return;
    }
    const party::PartyRecord& r = records_[partyNo];
    for (int i = 0; i < PmCount(r); ++i) {
        OrvelObjectClass::OrvelPlayer* p = party::LiveMember(r.members[i]);
        if (p == nullptr || p->so_GetFieldMap() == nullptr || p->so_GetFieldMap() != killer.so_GetFieldMap()) continue;
        if (int64_t(p->so_DistanceSquare(&killer)) <= kPmQuestRangeSquare) check(*p, killer, mob, mobData);
    }
}

// Needs the member in the record already, so it follows pm_MakeParty or pm_AddMember. It writes
// the live object and handle into the slot and the record into the player; the party number comes
// later, from pm_Sendmemberinfo.
void PartyManufacture::pm_HandleSet(uint16_t partyNo, const party::PartyMemberData& member) {
    FUNCTION_TRACE("PartyManufacture::pm_HandleSet");
    if (member.zoneNo != PmOwnZone() || partyNo >= party::kPartyCount) return;
    party::PartyRecord& r = records_[partyNo];
    int slot = -1;
    for (int i = 0; i < PmCount(r); ++i)
        if (std::memcmp(r.members[i].data.name, member.name, sizeof member.name) == 0) {
            slot = i;
            break;
        }
    if (slot < 0) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_HandleSet : Member Name not found", partyNo);
        return;
    }
    Name5 name;
    std::memcpy(name.fn_Data(), member.name, sizeof member.name);
    OrvelObjectClass::OrvelPlayer* p = WorldService::Get().som_FindPlayerByName(name);
    // Only the character the record names: a namesake of another number is nobody's member.
    if (p != nullptr && party::sp_CharNo(*p) != r.members[slot].data.charNo) p = nullptr;
    r.members[slot].object = p;
    if (p == nullptr) {
        r.members[slot].data.zoneHandle = 0xFFFF;
        return;
    }
    r.members[slot].data.zoneHandle = uint16_t(p->so_OwnHandle());
    party::sp_SetPartyRecord(*p, &r);
    if (r.memberCount >= 6) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_HandleSet : Exceeded the NumOfMember", r.memberCount);
    } else if (r.memberCount == 5) {
        // A full party is counted for each member here, not just the one being bound. An absent
        // member is skipped, while one without PlayerState ends the loop.
        for (int i = 0; i < 5; ++i) {
            OrvelObjectClass::OrvelPlayer* m = party::LiveMember(r.members[i]);
            if (m == nullptr) continue;
            if (PlayerState::Of(*m) == nullptr) {
                g_Assert.ac_AssertFail("PartyManufacture::pm_HandleSet : Member CCharacterTitleZone Null", i);
                break;
            }
            WithTitles(*m, [&](CCharacterTitleZone& t) { t.CountPartyJoin(partyNo, 5); });
        }
    }
}

// No packet is built here. A handle may have passed to another player, so number and name must
// both match the slot before he is given the party.
void PartyManufacture::pm_Sendmemberinfo(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount) return;
    party::PartyRecord& r = records_[partyNo];
    for (int i = 0; i < PmCount(r); ++i) {
        OrvelObjectClass::OrvelPlayer* p = party::PlayerByHandle(r.members[i].data.zoneHandle);
        if (p == nullptr || party::sp_CharNo(*p) != r.members[i].data.charNo) continue;
        const Name5& name = player::ObjectOps::Of(*p).sp_GetCharName(*p);
        if (std::memcmp(name.fn_Data(), r.members[i].data.name, sizeof r.members[i].data.name) != 0) continue;
        party::sp_SetPartyNo(*p, partyNo);
        party::sp_SetPartyRecord(*p, &r);
    }
}

// Goes before pm_RemoveMember, since it judges by the old count: with three members only the
// leaver loses his number, with two both do. A raid's record goes on, so there only the leaver is
// touched.
void PartyManufacture::pm_MemberLeave(uint16_t partyNo, int32_t charNo) {
    if (partyNo >= party::kPartyCount) return;
    party::PartyRecord& r = records_[partyNo];
    const bool stays = r.memberCount > 2 || r.raidParty;
    for (int i = 0; i < PmCount(r); ++i) {
        if (stays && r.members[i].data.charNo != charNo) continue;
        if (OrvelObjectClass::OrvelPlayer* p = party::LiveMember(r.members[i])) party::sp_SetPartyNo(*p, party::kNoParty);
    }
}

void PartyManufacture::pm_Break(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount) return;
    party::PartyRecord& r = records_[partyNo];
    for (int i = 0; i < PmCount(r); ++i) {
        OrvelObjectClass::OrvelPlayer* p = party::PlayerByHandle(r.members[i].data.zoneHandle);
        // Only the slot's own character: a handle reused by another is left alone.
        if (p != nullptr && party::sp_CharNo(*p) == r.members[i].data.charNo) party::sp_SetPartyNo(*p, party::kNoParty);
    }
}

// Order alone is no difference: a record of 1, 2, 3 keeps its slots for a list of 3, 1, 2, but a
// list of 1, 2, 4 lacks 3, and the record is rebuilt in the list's order.
void PartyManufacture::wms_PartyMemberRefresh(uint16_t partyNo, const uint8_t* entries, int count) {
    constexpr int kEntry = 31;
    if (partyNo >= party::kPartyCount || count < 0 || count > party::kMaxMembers) return;
    party::PartyRecord& r = records_[partyNo];
    bool differs = r.memberCount != count;
    for (int i = 0; !differs && i < PmCount(r); ++i) {
        bool listed = false;
        for (int k = 0; k < count && !listed; ++k) {
            int32_t charNo;
            std::memcpy(&charNo, entries + k * kEntry, 4);
            listed = charNo == r.members[i].data.charNo;
        }
        differs = !listed;
    }
    if (!differs) return;
    const bool wasInUse = r.InUse();
    r.memberCount = 0;
    for (int k = 0; k < count; ++k) {
        party::PartyMemberRecord& m = r.members[k];
        std::memcpy(static_cast<void*>(&m.data), entries + k * kEntry, kEntry);
        OrvelObjectClass::OrvelPlayer* p = party::PlayerByCharNo(m.data.charNo);
        m.object = p;
        // What the list says of zone and handle is overwritten: a player here gets this zone and
        // his live handle, anyone else 255 and 0xFFFF.
        if (p != nullptr) {
            party::sp_SetPartyRecord(*p, &r);
            m.data.zoneNo = PmOwnZone();
            m.data.zoneHandle = uint16_t(p->so_OwnHandle());
        } else {
            m.data.zoneNo = 255;
            m.data.zoneHandle = 0xFFFF;
        }
        ++r.memberCount;
    }
    for (int k = count; k < party::kMaxMembers; ++k) r.members[k].object = nullptr, r.members[k].data.charNo = -1;
    // The count of records in use follows the record.
    if (wasInUse && !r.InUse()) --inUse_;
    if (!wasInUse && r.InUse()) ++inUse_;
}
