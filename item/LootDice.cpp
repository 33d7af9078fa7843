/*
 * Runs a dice among group members for one ground item, from the pick to the handover.
 * so_DiceItemPickInit marks the group, arms the item's timer and lists the participants; a 12/60
 * then leads to sd_DiceRoll, which stores one decision and tries to settle. sd_DiceGameResult
 * settles once nobody is left to decide, or when the timer hook forces it, and makes the highest
 * roller the owner. These steps share the item's LootDiceState: entries fill from the front, the
 * first free one ends a scan, roll 0 means undecided and kPass a pass.
 */
#include "item/LootDice.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "item/ItemPickup.h"
#include "item/ItemTableRows.h"
#include "player/PlayerService.h"
#include "server/DispatchTables.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "social/SocialService.h"
#include "world/FieldMapBase.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace LootDice {

namespace {

using OrvelObjectClass::OrvelObject;
using State = OrvelObjectClass::LootDiceState;
constexpr ProtocolCommand kStarted{12, 59}, kAnswer{12, 61}, kDecision{12, 62}, kResult{12, 63};
constexpr uint16_t kNoGroup = 0xFFFF;
constexpr uint32_t kNearSquare = 1000000;  // party members within 1,000 units
constexpr uint32_t kRaidReach = 1000;
constexpr int kSettlePasses = 20;
constexpr int kDraws = 30;

Player* AsPlayer(OrvelObject* o) {
    return o != nullptr && o->so_ObjectType() == ObjectKind::Player ? static_cast<Player*>(o) : nullptr;
}
Player* PlayerOf(uint16_t handle) { return AsPlayer(g_OrvelObjectManager.som_GetObject(handle)); }
uint16_t PartyOf(const OrvelObject& p) { return player::ObjectOps::Of(p).so_GetPartyNo(p); }
uint16_t RaidOf(const OrvelObject& p) { return player::ObjectOps::Of(p).so_GetRaidNo(p); }

OrvelDropItem* DiceItem(uint16_t handle) {
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    return o != nullptr && o->so_ObjectType() == ObjectKind::DropItem ? static_cast<OrvelDropItem*>(o) : nullptr;
}

// The group's mark: the dice flag of the party's record, or of the raid's
// (kept in its first party's record). The ground item remembers which group
// it marked, so the clear releases that group whatever the picker's group is
// by then.
void SetMark(OrvelDropItem& item, uint8_t kind, uint16_t number) {
    State& d = item.sdi_Dice();
    d.mark = kind;
    d.markNo = number;
    if (kind == State::PartyMark) SocialService::Get().pm_SetDiceRunning(number, true);
    if (kind == State::RaidMark) SocialService::Get().rd_SetDiceRunning(number, true);
}

// A second call does nothing to the group, since the first leaves NoMark behind.
void ReleaseMark(OrvelDropItem& item) {
    State& d = item.sdi_Dice();
    if (d.mark == State::PartyMark) SocialService::Get().pm_SetDiceRunning(d.markNo, false);
    if (d.mark == State::RaidMark) SocialService::Get().rd_SetDiceRunning(d.markNo, false);
    d.mark = State::NoMark;
    d.markNo = kNoGroup;
}

// Two map objects with the same name count as one map; an object on no map matches nobody.
bool SameMap(const OrvelObject& a, const OrvelObject& b) {
    const FieldMapBase* ma = a.so_GetFieldMap();
    const FieldMapBase* mb = b.so_GetFieldMap();
    return ma != nullptr && mb != nullptr && (ma == mb || ma->fmb_SameName(mb));
}

// Membership is read from the item's current owner, so the answer can change while the dice runs.
bool Counts(const OrvelDropItem& item, uint16_t handle) { return item.sdi_Owner().IsMember(handle); }

void SendTo(Player& p, ProtocolPacket& out, int n, const char* name) { LinkHandlers::AppendReply(p, out, n, name); }

// 12/62 for one participant to every counting participant on his map.
void BroadcastDecision(OrvelDropItem& item, uint16_t handle, uint16_t roll) {
    // The receivers are chosen by this participant's map, so nothing is sent once he is gone or on
    // no map.
    Player* who = PlayerOf(handle);
    if (who == nullptr || who->so_GetFieldMap() == nullptr) return;
    PacketBuilder<16> out;
    PacketBuild b(out, kDecision.department, kDecision.command);
    // The roll is widened to 32 bits: a 57 goes out as 57, a pass as 65534.
    b.u16(handle).u32(roll);
    for (const State::Entry& e : item.sdi_Dice().entries) {
        if (e.handle == State::kFree) break;
        Player* to = PlayerOf(e.handle);
        if (to != nullptr && SameMap(*to, *who) && Counts(item, e.handle))
            SendTo(*to, out, b.pb_Length(), "OrvelObjectClass::OrvelDropItem::sd_DiceMyGameResultBroadCast");
    }
}

// 12/63 to every participant present who still counts.
void SendResult(OrvelDropItem& item, uint16_t code, const Name5* winner, uint32_t roll) {
    PacketBuilder<40> out;
    PacketBuild b(out, kResult.department, kResult.command);
    // Stays all zero when nobody won, so the packet keeps its length.
    uint8_t name[20] = {};
    if (winner != nullptr) std::memcpy(name, winner, sizeof name);
    b.u16(code).bytes(name, 20).u32(roll).u16(item.sdi_Record().ItemID());
    for (const State::Entry& e : item.sdi_Dice().entries) {
        if (e.handle == State::kFree) break;
        Player* to = PlayerOf(e.handle);
        if (to != nullptr && Counts(item, e.handle))
            SendTo(*to, out, b.pb_Length(), "OrvelObjectClass::OrvelDropItem::sd_DiceGameSendMsgResult");
    }
}

// A roll no participant holds yet: up to 30 draws, then the lowest free one.
uint16_t DrawRoll(const State& d) {
    // Undecided entries hold 0 and passes 0xFFFE, so neither collides with a value from 1 to 100.
    auto taken = [&](uint32_t v) {
        for (const State::Entry& e : d.entries) {
            if (e.handle == State::kFree) break;
            if (e.roll == v) return true;
        }
        return false;
    };
    for (int i = 0; i < kDraws; ++i) {
        // The remainder is 0 to 99 and the added 1 makes it 1 to 100: a draw of 737 becomes 38.
        // Zero must not come out, as it marks an undecided entry.
        const uint32_t v = g_RandomTable.wr.wr_Random(1000) % 100 + 1;
        if (!taken(v)) return uint16_t(v);
    }
    for (uint32_t v = 1; v < 100; ++v)
        if (!taken(v)) return uint16_t(v);
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelDropItem::sd_GetPlayerDiceGameResult", 0);
    return 0;
}

void Arm(OrvelDropItem& item) {
    // Tick 0 stands for no timer, which is what sd_DiceGameClear sets, so a sum that wraps round
    // to 0 is moved to 1.
    uint32_t at = ServerTick::Now() + item.sdi_Dice().periodTicks;
    item.sdi_SetDiceTick(at == 0 ? 1 : at);
}

} // namespace

uint32_t DiceSeconds() {
    const BelongDiceTable* table = BelongDiceTable::GetTable();
    if (table == nullptr || table->GetRowCount() == 0 || table->GetRow(0) == nullptr) return kDefaultSeconds;
    return table->GetRow(0)->raw[0];
}

bool sd_IsDiceRunning(const OrvelDropItem& item) { return item.sdi_Dice().active; }

bool GroupDiceRunning(Player& p, bool* outside) {
    const uint16_t raid = RaidOf(p), party = PartyOf(p);
    *outside = raid == kNoGroup && party == kNoGroup;
    // The raid goes before the party, the same order in which so_DiceItemPickInit chooses the
    // group to mark. For a raid member the party's mark is not looked at.
    if (raid != kNoGroup) return SocialService::Get().rd_IsDiceRunning(raid);
    if (party != kNoGroup) return SocialService::Get().pm_IsDiceRunning(party);
    return false;
}

bool so_DiceItemPickInit(OrvelDropItem& item, Player& picker) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelDropItem::so_DiceItemPickInit");
    OrvelObject* members[State::kEntries] = {};
    int n = 0;
    uint8_t kind = State::NoMark;
    uint16_t number = kNoGroup;
    const uint16_t raid = RaidOf(picker), party = PartyOf(picker);
    if (raid != kNoGroup) {
        n = SocialService::Get().rt_NearMembers(raid, picker, kRaidReach, members, State::kEntries);
        kind = State::RaidMark, number = raid;
    } else if (party != kNoGroup) {
        // The number is checked before it is used to fetch the record.
        if (party >= party::kPartyCount) {
            g_Assert.ac_AssertFail("OrvelDropItem::so_DiceItemPickInit : Too large party handle", party);
            return false;
        }
        party::PartyRecord& record = SocialService::Get().pm_GetParty(party);
        if (record.memberCount < 2 || record.memberCount > party::kMaxMembers) {
            g_Assert.ac_AssertFail("OrvelDropItem::so_DiceItemPickInit : Invalid party member number",
                                   record.memberCount);
            return false;
        }
        for (int k = 0; k < record.memberCount && n < State::kEntries; ++k) {
            Player* m = AsPlayer(SocialService::Get().pm_FindMember(party, k));
            if (m == nullptr) continue;
            // The picker is in without a distance test. The others must be on his map and nearer
            // than 1,000 units, compared as squares: 900 units give 810,000 and count, exactly
            // 1,000 give 1,000,000 and do not.
            if (m == &picker || (SameMap(*m, picker) && m->so_DistanceSquare(&picker) < kNearSquare)) members[n++] = m;
        }
        kind = State::PartyMark, number = party;
    }
    // Nothing has been written to the item yet, so a refusal up to here leaves an earlier state as
    // it was. A picker without a group also ends here, with n still 0.
    if (n < 2 || n > State::kEntries) return false;
    State& d = item.sdi_Dice();
    // A dice that ran before on this item lets its mark go first.
    ReleaseMark(item);
    // Reset stands between the release, which needs the old mark, and SetMark, which writes the
    // new one; the order must stay.
    d.Reset();
    SetMark(item, kind, number);
    const uint32_t seconds = DiceSeconds();
    d.active = true;
    // Ten ticks to the second, so the default 15 seconds become 150 ticks. The period is kept
    // because Arm reads it again when a settling is put off.
    d.periodTicks = seconds * 10;
    Arm(item);
    PacketBuilder<16> out;
    PacketBuild b(out, kStarted.department, kStarted.command);
    b.u16(uint16_t(item.so_GetHandle())).u32(seconds);
    for (int k = 0; k < n; ++k) {
        // The cast has no check of its own: the party branch lets in players only, and the raid's
        // near members must be players too.
        Player* m = static_cast<Player*>(members[k]);
        SendTo(*m, out, b.pb_Length(), "OrvelObjectClass::OrvelDropItem::so_DiceItemPickInit");
        // Written from entry 0 without gaps, which the scans that stop at the first free entry
        // rely on.
        d.entries[k].handle = uint16_t(m->so_GetHandle());
    }
    return true;
}

bool sd_DiceRoll(OrvelDropItem& item, Player& p, bool roll, uint16_t* code) {
    *code = kTaken;
    State& d = item.sdi_Dice();
    State::Entry* mine = nullptr;
    for (State::Entry& e : d.entries) {
        if (e.handle == State::kFree) break;
        if (e.handle == uint16_t(p.so_GetHandle())) {
            mine = &e;
            break;
        }
    }
    // An item without a running dice and a player who is not listed get the same code.
    if (!d.active || mine == nullptr) return *code = kNotParticipant, false;
    if (mine->roll != 0) return *code = kDecided, false;
    // A pass is stored as kPass and not as 0, so a second request from the same player is refused
    // with kDecided.
    mine->roll = roll ? DrawRoll(d) : kPass;
    if (mine->roll == 0) mine->roll = kPass;  // no roll left to draw
    BroadcastDecision(item, mine->handle, mine->roll);
    // Must follow the broadcast, so that the last decision is told before the result. It returns
    // early while somebody is undecided; otherwise it may clear the dice, so mine must not be used
    // after it.
    sd_DiceGameResult(item, false);
    return true;
}

void sd_DiceGameResult(OrvelDropItem& item, bool force) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelDropItem::sd_DiceGameResult");
    State& d = item.sdi_Dice();
    if (!d.active) return;
    // Each pass takes the highest roll, and a winner who is gone or on another map is turned into
    // a pass before the next try. With 87, 42 and a pass, 87 wins; if its roller has left the map,
    // the second round gives the item to 42.
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        State::Entry* best = nullptr;
        for (State::Entry& e : d.entries) {
            if (e.handle == State::kFree) break;
            // A participant who no longer counts loses even a roll already made, and no 12/62 is
            // sent for it. This keeps him from holding up the others.
            if (!Counts(item, e.handle)) e.roll = kPass;
            if (e.roll == 0) {
                if (!force) return;  // somebody is still to decide
                e.roll = kPass;
                BroadcastDecision(item, e.handle, kPass);
            }
            // kPass is larger than any roll, so it has to be ruled out before the comparison.
            // DrawRoll hands out different values, so the order of entries does not decide the
            // winner.
            if (e.roll != kPass && (best == nullptr || e.roll > best->roll)) best = &e;
        }
        // Everyone passed or dropped out: the item's owner is not changed here, and the mark is
        // released so the group can roll again.
        if (best == nullptr) {
            SendResult(item, kNobodyWon, nullptr, 0);
            return sd_DiceGameClear(item, true);
        }
        Player* winner = PlayerOf(best->handle);
        if (winner == nullptr || !SameMap(*winner, item)) {
            best->roll = kPass;
            continue;
        }
        // Copied because best points into the item's dice state, which would lose the value if the
        // dice were cleared during the pick.
        const uint32_t roll = best->roll;
        // The item is the winner's from now on, whether his pick is asked
        // now or refused (a full inventory, a limit, his list busy) or
        // refused later by the database.
        OrvelMultiTypeHandle owner;
        owner.SetPlayer(winner);
        const uint16_t handle = uint16_t(item.so_GetHandle());
        const bool asked = ItemPickup::so_ply_PickupItem(*winner, item, handle);
        item.sdi_SetOwner(owner);
        if (!asked) {
            // The item stays on the ground for its new owner, so its drop time starts over and it
            // is shown again.
            item.sd_DropTimeReStart();
            item.sdi_ShowAgain();
        }
        SendResult(item, kWinner, &player::ObjectOps::Of(*winner).sp_GetCharName(*winner), roll);
        return sd_DiceGameClear(item, true);
    }
    // Tried again when the timer runs out next.
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelDropItem::sd_DiceGameResult", 0);
    Arm(item);
}

void sd_DiceGameClear(OrvelDropItem& item, bool release) {
    // Without release the group's mark is left as it is; it stops counting
    // with the dice anyway.
    if (release) ReleaseMark(item);
    item.sdi_Dice().Reset();
    item.sdi_SetDiceTick(0);
}

void sp_ItemDiceRoll(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_ItemDiceRoll";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 5)) return;
    // Bytes 0 and 1 are the command word, the handle takes 2 and 3 and the choice is byte 4, hence
    // the length of 5. A choice other than 1 is a pass.
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint8_t choice = PacketField<uint8_t>(packet, 4);
    // Stays the answer when the handle finds no object; an object of another kind gives
    // kNotParticipant, and for a ground item sd_DiceRoll sets the code.
    uint16_t code = kNoObject;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o != nullptr) {
        OrvelDropItem* item = DiceItem(handle);
        if (item == nullptr)
            code = kNotParticipant;  // no ground item: no dice of his
        else
            sd_DiceRoll(*item, p, choice == 1, &code);
    }
    // Built after sd_DiceRoll has returned, so the 12/62 of this decision, and the 12/63 if it
    // settled the dice, are handed over before this answer.
    PacketBuilder<8> out;
    PacketBuild b(out, kAnswer.department, kAnswer.command);
    b.u16(code);
    SendTo(p, out, b.pb_Length(), name);
}

// Objects of other kinds are ignored. For an item without a dice the release finds no mark, so no
// group is touched.
void DiceHooks::sd_DiceGameClear(OrvelObject* item) {
    if (item != nullptr && item->so_ObjectType() == ObjectKind::DropItem)
        LootDice::sd_DiceGameClear(*static_cast<OrvelDropItem*>(item), true);
}

// Forced, so an entry still at 0 becomes a pass instead of holding the dice open.
void DiceHooks::sd_DiceGameResult(OrvelObject* item) {
    if (item != nullptr && item->so_ObjectType() == ObjectKind::DropItem)
        LootDice::sd_DiceGameResult(*static_cast<OrvelDropItem*>(item), true);
}

namespace {
void RollHandler(Player& p, NETCOMMAND* packet, int n, uint16_t) { sp_ItemDiceRoll(p, packet, n); }
} // namespace

void Register() {
    // Static because Install is given its address, and the object has to outlive this call.
    static DiceHooks hooks;
    HouseService::Install(&hooks);
    g_ClientProtocol.pft_Store(12, 60, &RollHandler);
}

} // namespace LootDice
