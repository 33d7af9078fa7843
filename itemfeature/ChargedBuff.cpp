/*
 * Keeps each player's timed effects in a list of slots and merges the active ones into one
 * parameter block that the rest of the server reads. Using an item fills a slot, tells the peers
 * and the client, and calls Refresh, which rebuilds the block and frees ended slots. At login the
 * slots are filled from records first, refreshed next, and the abnormal states are set again after
 * that. Writers reach the state through Of, which resets it for a new character, and readers
 * through Find, which does not. Freeing or expiring a slot leaves the block stale until the next
 * Refresh.
 */
#include "itemfeature/ChargedBuff.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "combat/skill/CharacterSkillStore.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "house/HouseObjectOps.h"
#include "item/BoothRequests.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemMall.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/TimedItems.h"
#include "itemfeature/UsedItemEffect.h"
#include "platform/Clock.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/CurrentServerTime.h"
#include "server/PacketReader.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/ObjectMode.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

ChargedItemEffectDataBox<ChargedEffect> g_ChargedBuffDataBox;

namespace charged {

namespace {

constexpr uint16_t kEraseDone = 13912, kEraseMode = 13913, kEraseNoItem = 13914, kEraseSlot = 13915,
                   kEraseNotDeletable = 13916;
// A record is a 4-byte slot, a 2-byte effect id, a 4-byte start and a 4-byte end.
constexpr int kLoginRecord = 14;
constexpr uint32_t kStateReason = 11;
constexpr uint16_t kModesErase = 126;  // modes 1-6

uint32_t CharNoOf(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

uint16_t Max16(uint16_t a, uint32_t b) { return uint16_t(std::max<uint32_t>(a, b)); }

// Every reader of the block sees it again.
void RecalcAndNotify(Player& p) {
    // The notice goes out after both recalculations, so it follows the new values.
    PlayerParameter::so_RecalcEquipParam(p);
    PlayerParameter::so_RecalcLastParam(p);
    PlayerParameter::smo_NotifyParameterChange(p, true);
}

// The item boxes keep their own copy of the steps, so this has to run again whenever the block is
// rebuilt or cleared.
void ApplyBoxSizes(Player& p, const ChargedEffectParameters& b) {
    ItemBoxOwner& owner = PlayerItems::OfPlayer(p).owner;
    owner.inventoryExtensions = b.u8(Block::kInvenSteps);
    owner.storageExtensions = b.u8(Block::kStorageSteps);
}

// 36/1 and 36/2 go to the game database and to the world manager.
void ToBothPeers(ProtocolPacket& out, const char* who1, const char* who2) {
    // The two sends do not depend on each other: a failure towards the database is reported and
    // the world manager is still tried.
    if (!GameDBLinks().sls_SendPacket(out)) g_Assert.ac_AssertFail(who1, 0);
    if (!WorldManagerLinks().sls_SendPacket(out)) g_Assert.ac_AssertFail(who2, 0);
}

// Reads the row and the end time back from the slot, so the slot must be filled before the call.
// The 64-bit item key travels as two 32-bit halves, low half first.
void SendStarted(Player& p, int slot, uint64_t itemKey, uint16_t itemID, PackedDateTime start) {
    const ChargedItemEffect& e = Of(p).slots[slot];
    const uint32_t charNo = CharNoOf(p);
    PacketBuilder<64> peers;
    PacketBuild b(peers, 36, 1);
    b.u32(charNo).u32(uint32_t(itemKey)).u32(uint32_t(itemKey >> 32)).u16(itemID).u32(uint32_t(slot));
    b.u16(e.row->id).u32(start.pdt_Value).u32(e.end.pdt_Value).u32(charNo);
    if (b.pb_Finish())
        ToBothPeers(peers, "OrvelObjectClass::OrvelPlayer::so_ply_ChargedBuff1 : Packet Too Long",
                    "OrvelObjectClass::OrvelPlayer::so_ply_ChargedBuff2 : Packet Too Long");
    PacketBuilder<32> client;
    PacketBuild c(client, 36, 3);
    c.u32(uint32_t(slot)).u16(e.row->id).u32(start.pdt_Value).u32(e.end.pdt_Value);
    if (c.pb_Finish()) p.so_SendProtocol(client);
}

// Kind 31: the state for the given time; the bit, the broadcast and the
// holder's notice when the row's words at 204 and 208 allow.
void SetChargedState(Player& p, const ChargedEffect& row, uint32_t keepMs) {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(p);
    const AbnormalStateDictionary::AbStateEntry* entry = AbnormalStateDictionary::AbState::as_FromIndex(row.value);
    // The notice is asked for when either party field is 0; a state with both set is applied
    // without it, as is one whose entry is not found.
    const bool inform = entry != nullptr && entry->row != nullptr &&
                        (entry->row->PartyRange == 0 || entry->row->PartyMemberLimit == 0);
    // The same time is passed twice, and the parameters are marked as changed only when the state
    // was really set.
    if (states.so_AbnormalState_SetByIndex(p, &p, row.value, row.strength, inform, keepMs, keepMs,
                                           int32_t(kStateReason)))
        p.smo_SetParameterChanged();
}

PackedDateTime FromTime(time_t t) {
    struct tm local {};
    localtime_r(&t, &local);
    return PackedDateTime::pdt_FromTm(local);
}

} // namespace

// --- the block ---

void ChargedEffectParameters::cep_Default() {
    // The neutral block from which merging starts. Rates rest at 1000 and factors at 1024, both
    // meaning unchanged, and the silver wing at 60 minutes; these must not be 0, since a larger
    // value replaces them and the silver wing takes the smaller one.
    std::memset(bytes, 0, sizeof bytes);
    set8(Block::kSilverWing, 60);
    for (int at : {Block::kHPStone, Block::kSPStone, Block::kHPRate, Block::kSPRate, Block::kDropRate, Block::kExpRate,
                   Block::kAttackRate, Block::kDefenceRate, Block::kProduceCast, Block::kProduceMastery,
                   Block::kLPRate})
        set16(at, 1000);
    set16(Block::kAttackFactor, 1024);
    set16(Block::kDefenceFactor, 1024);
}

// Merges one effect into the block. Depending on the kind, the larger value wins, steps add up to
// a cap, or the later slot overwrites the earlier, so the result for the last group depends on the
// slot order Refresh uses.
void ciee_Activ(ChargedEffectParameters& b, const ChargedEffect& row, int slot) {
    const uint16_t v = row.value;
    // Table values are in thousandths and factors in 1/1024: 1000 gives 1024, and 1200 gives 1228
    // after rounding down.
    const uint32_t factor = uint32_t(v) * 1024 / 1000;
    auto max16 = [&](int at, uint32_t value) { b.set16(at, Max16(b.u16(at), value)); };
    // The sum is made as int and capped before it is narrowed, so 3 inventory steps plus 2 become
    // 4 and the byte cannot wrap.
    auto sum8 = [&](int at, int cap) { b.set8(at, uint8_t(std::min<int>(b.u8(at) + v, cap))); };
    switch (row.kind) {
    // A shorter delay is the better one, so this kind keeps the minimum: 30 and then 20 leave 20.
    case 0: b.set8(Block::kSilverWing, uint8_t(std::min<uint32_t>(b.u8(Block::kSilverWing), v))); break;
    case 1:
        b.set8(Block::kNoLoss, 1);
        // Records which slot gives the protection; with several active, the highest slot is the
        // one left here.
        b.set16(Block::kNoLossSlot, uint16_t(slot));
        break;
    case 2: sum8(Block::kInvenSteps, 4); break;
    case 3: sum8(Block::kStorageSteps, 2); break;
    case 4: sum8(Block::kBoothSteps, 20); break;
    case 5: b.set8(Block::kFastGather, 1); break;
    case 6: max16(Block::kHPStone, v); break;
    case 7: max16(Block::kSPStone, v); break;
    case 8: max16(Block::kHPStone, v), max16(Block::kSPStone, v); break;
    case 10: max16(Block::kAttackFactor, factor); break;
    case 11: max16(Block::kDefenceFactor, factor); break;
    case 12: max16(Block::kAttackFactor, factor), max16(Block::kDefenceFactor, factor); break;
    case 13: max16(Block::kHPRate, v); break;
    case 14: max16(Block::kSPRate, v); break;
    case 15: max16(Block::kHPRate, v), max16(Block::kSPRate, v), max16(Block::kLPRate, v); break;
    case 16: max16(Block::kDropRate, v); break;
    case 17: b.set8(Block::kMountFeed, uint8_t(v)); break;
    // Overwrites instead of taking the larger value, so with two such effects the one in the
    // higher slot counts.
    case 18: b.set16(Block::kExpRate, v); break;
    case 19: b.set8(Block::kAllStats, uint8_t(v)); break;
    case 20: max16(Block::kAttackRate, v); break;
    case 21: max16(Block::kDefenceRate, v); break;
    case 22: max16(Block::kAttackRate, v), max16(Block::kDefenceRate, v); break;
    case 23: max16(Block::kProduceCast, v); break;
    case 24: max16(Block::kProduceMastery, v); break;
    case 25: max16(Block::kProduceCast, v), max16(Block::kProduceMastery, v); break;
    case 33: b.set8(Block::kStorageAccess, uint8_t(std::max<uint32_t>(b.u8(Block::kStorageAccess), v & 0xFF))); break;
    case 34: max16(Block::kLPRate, v); break;
    case 35: b.set8(Block::kFlag35, 1); break;
    case 36:
        // Value 1 sets the first chat flag, 2 the next byte and 3 the one after, so the three
        // flags must stay next to each other in the block. Other values set nothing.
        if (v >= 1 && v <= 3) b.set8(Block::kChat1 + (v - 1), 1);
        break;
    case 38: b.set8(Block::kNoExp, 1); break;
    // Kind 31 ends here as well: it works through an abnormal state and not through the block.
    default: break;
    }
}

itemfeature::ChargedParameters ParametersOf(const ChargedEffectParameters& b) {
    itemfeature::ChargedParameters c;
    c.allStats = b.u8(Block::kAllStats);
    c.attackRate = b.u16(Block::kAttackRate);
    c.defenceRate = b.u16(Block::kDefenceRate);
    c.hpRate = b.u16(Block::kHPRate);
    c.spRate = b.u16(Block::kSPRate);
    c.attackDisplay = b.u16(Block::kAttackFactor);
    c.defenceDisplay = b.u16(Block::kDefenceFactor);
    c.expRate = b.u16(Block::kExpRate);
    c.expLock = b.u8(Block::kNoExp);
    c.hpStoneRate = b.u16(Block::kHPStone);
    c.spStoneRate = b.u16(Block::kSPStone);
    c.deathProtection = b.u8(Block::kNoLoss);
    c.dropRate = b.u16(Block::kDropRate);
    return c;
}

// --- the list ---

int ChargedState::cs_FirstFree() const {
    // The lowest free slot is taken, so a freed slot is reused before higher ones.
    for (int i = 0; i < kSlots; ++i)
        if (!slots[i].used) return i;
    return -1;
}

int ChargedState::cs_Count() const {
    int n = 0;
    for (const ChargedItemEffect& e : slots) n += e.used ? 1 : 0;
    return n;
}

void ChargedState::cs_Clear() {
    for (ChargedItemEffect& e : slots) e = ChargedItemEffect{};
    // The block goes back to its neutral values and not to zeros, which would read as rates of 0.
    block.cep_Default();
    freedDuringRefresh = false;
}

// Returns the state for writing. The first call after the object's character number changes clears
// the slots and the block and resets the box sizes, so even a plain lookup through here can change
// the player.
ChargedState& Of(Player& p) {
    ChargedState& s = item_use::StateOf(p).charged;
    // A pooled player object serves another character now: nothing of the
    // last one's effects stays.
    const uint32_t charNo = CharNoOf(p);
    if (item_use::StateOf(p).chargedCharNo != charNo) {
        s.cs_Clear();
        item_use::StateOf(p).chargedCharNo = charNo;
        ApplyBoxSizes(p, s.block);
    }
    return s;
}

// The reading twin of Of: it creates and resets nothing, and gives null when the stored effects
// belong to another character number.
const ChargedState* Find(const Player& p) {
    const item_use::UseState* u = p.so_FeatureState<item_use::UseState>(ObjectFeature::ItemFeature);
    if (u == nullptr) return nullptr;
    if (u->chargedCharNo != player::ObjectOps::Of(p).sp_GetCharNo(p)) return nullptr;
    return &u->charged;
}

// --- time ---

struct tm NowTm() {
    // 64-bit calendar time: dates past 2038 stay right.
    const time_t now = time_t(int64_t(platform::NowSeconds()) + g_WorldTimeRecord.offset);
    struct tm local {};
    localtime_r(&now, &local);
    return local;
}

PackedDateTime NowPacked() { return PackedDateTime::pdt_FromTm(NowTm()); }

// Adds the hours to the calendar fields and lets mktime carry them over: 20:00 plus 30 hours is
// hour 50, which becomes 02:00 two days later. Zero hours, or a time mktime cannot express, gives
// an end that never comes.
PackedDateTime EndAfterHours(const struct tm& now, uint32_t hours) {
    if (hours == 0) return PackedDateTime(PackedDateTime::kNever);
    struct tm t = now;
    t.tm_hour += int(hours);
    // Minus one makes mktime work out daylight saving for the new date instead of keeping today's
    // setting.
    t.tm_isdst = -1;
    const time_t end = mktime(&t);
    if (end == time_t(-1)) return PackedDateTime(PackedDateTime::kNever);
    return FromTime(end);
}

uint32_t StateKeepMs(uint32_t hours) {
    // An unlimited effect keeps its state as long as a state can last.
    if (hours == 0) return UINT32_MAX;
    // Multiplied in 64 bits, as 32 bits hold no more than 1193 whole hours; from 1194 on the
    // result is held at the maximum.
    const uint64_t ms = uint64_t(hours) * 3600000u;
    return ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms);
}

// --- activation ---


// The silver wing waits no longer than the delay its effects now allow.
void LowerSilverWing(Player& p) {
    CharaterSkillList& skills = CharacterSkillStore::OfPlayer(p).skills;
    // A player who has not learned the skill has no waiting time to shorten.
    if (!skills.csl_IsLearn(kSilverWingSkill)) return;
    // Reads the merged block, so Refresh must have run since the slot was filled.
    const uint32_t minutes = Of(p).block.u8(Block::kSilverWing);
    // 30 minutes are 18000 ticks here, while the client is told 1800 seconds below. The sum is
    // held at the 32-bit maximum instead of wrapping to an early end.
    const uint64_t end = uint64_t(ServerTick::Now()) + uint64_t(minutes) * 600u;  // tenths of a second
    if (skills.csl_UpdateCoolTime(kSilverWingSkill, uint32_t(std::min<uint64_t>(end, UINT32_MAX))))
        player::ObjectOps::Of(p).so_ply_NewSkillCoolTime(p, kSilverWingSkill, minutes * 60u);
}

// Starts the effect of a used item. The order matters: the slot is filled, then announced, then
// merged by Refresh, and the silver wing and the parameters are worked out from the merged block.
// Without a row or a free slot nothing is changed.
void so_ply_ChargedBuff(Player& p, uint64_t itemKey, uint16_t itemID) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_ChargedBuff");
    const ChargedEffect* row = g_ChargedBuffDataBox.cideb_FindByItem(itemID);
    if (row == nullptr) {
        Logs::ChargedItemLog << "OrvelObjectClass::OrvelPlayer::so_ply_ChargedBuff : This effect is already set "
                             << int(itemID) << TextLog::endl;
        return;
    }
    ChargedState& s = Of(p);
    const int slot = s.cs_FirstFree();
    if (slot < 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_ChargedBuff : Too many buff", int(itemID));
        return;
    }
    const struct tm now = NowTm();
    const PackedDateTime end = EndAfterHours(now, row->hours);
    // The state runs on its own timer, set to the effect's full length; the other kinds work
    // through the block alone.
    if (row->kind == 31) SetChargedState(p, *row, StateKeepMs(row->hours));
    ChargedItemEffect& e = s.slots[slot];
    e.used = true;
    e.cie_SetEndTime(row, end.pdt_Year2000(), end.pdt_Month(), end.pdt_Day(), end.pdt_Hour(), end.pdt_Minute());
    SendStarted(p, slot, itemKey, itemID, PackedDateTime::pdt_FromTm(now));
    Refresh(p);
    LowerSilverWing(p);
    RecalcAndNotify(p);
}

// --- refresh and free ---

bool Refresh(Player& p) {
    ChargedState& s = Of(p);
    s.freedDuringRefresh = false;
    // Kept from before the reset, to tell afterwards whether the all-stats bonus changed.
    const uint8_t stats = s.block.u8(Block::kAllStats);
    // The block is rebuilt from neutral rather than adjusted, so an ended effect leaves no trace
    // and the others are not counted twice.
    s.block.cep_Default();
    const PackedDateTime now = NowPacked();
    bool freed = false;
    for (int i = 0; i < kSlots; ++i) {
        ChargedItemEffect& e = s.slots[i];
        if (!e.used) continue;
        // ciee_Routine: active through its end minute.
        if (e.row != nullptr && !now.pdt_IsLaterThan(e.end)) {
            ciee_Activ(s.block, *e.row, i);
        } else {
            ciee_Free(p, i);
            freed = true;
        }
    }
    s.freedDuringRefresh = freed;
    // The boxes take the new steps even when nothing was freed, as a new effect may have added
    // some.
    ApplyBoxSizes(p, s.block);
    p.smo_SetParameterChanged();
    // The full calculation is run only for a changed all-stats bonus; other changes are left to
    // the caller, which can go by the return value.
    if (stats != s.block.u8(Block::kAllStats)) {
        PlayerParameter::so_allparametercalculate(p);
        PlayerParameter::smo_NotifyParameterChange(p, true);
    }
    return freed;
}

constexpr uint32_t kChatColourKind = 36;

// Empties one slot and tells the database, the world manager and the client. The block still holds
// the effect afterwards, so a caller outside Refresh has to see that a Refresh follows.
void ciee_Free(Player& p, int slot) {
    ChargedState& s = Of(p);
    if (slot < 0 || slot >= kSlots || !s.slots[slot].used) return;
    // Row and id are taken before the slot is wiped, since the colour reset and the messages below
    // need them. A slot without a row is reported as 0xFFFF.
    const ChargedEffect* row = s.slots[slot].row;
    const uint16_t id = row != nullptr ? row->id : 0xFFFF;
    s.slots[slot] = ChargedItemEffect{};
    // The colour the effect allowed goes with it (type 1, 2 or both).
    if (row != nullptr && row->kind == kChatColourKind)
        if (PlayerState* ps = PlayerState::Of(p)) {
            // The value works as two bits here: 1 clears the first colour, 2 the second, and 3 has
            // both bits and clears both.
            if ((row->value & 1) != 0) ps->chatColor1 = 0;
            if ((row->value & 2) != 0) ps->chatColor2 = 0;
        }
    const uint32_t charNo = CharNoOf(p);
    PacketBuilder<32> peers;
    PacketBuild b(peers, 36, 2);
    b.u32(charNo).u32(uint32_t(slot)).u16(id).u32(charNo);
    if (b.pb_Finish())
        ToBothPeers(peers, "OrvelObjectClass::OrvelPlayer::ciee_Free1 : Packet Too Long",
                    "OrvelObjectClass::OrvelPlayer::ciee_Free2 : Packet Too Long");
    PacketBuilder<16> client;
    PacketBuild c(client, 36, 4);
    c.u32(uint32_t(slot));
    if (c.pb_Finish()) p.so_SendProtocol(client);
    s.freedDuringRefresh = true;
}

// --- login ---

void so_CharChargedBuffData(Player& p, const uint8_t* records, int count) {
    // Fills the slots from the login records without sending anything or touching the block; the
    // refresh at login builds the block from them. A bad record is reported and skipped, and the
    // rest are still read.
    const char* who = "OrvelObjectClass::OrvelPlayer::so_CharChargedBuffData";
    ChargedState& s = Of(p);
    for (ChargedItemEffect& e : s.slots) e = ChargedItemEffect{};
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = records + i * kLoginRecord;
        uint32_t slot, start, end;
        uint16_t id;
        // The end time sits at offset 10 and records are 14 bytes apart, so fields may be
        // unaligned and are copied byte by byte.
        std::memcpy(&slot, r, 4);
        std::memcpy(&id, r + 4, 2);
        std::memcpy(&start, r + 6, 4);
        std::memcpy(&end, r + 10, 4);
        (void)start;
        // The slot is unsigned, so this one comparison covers every value outside the list before
        // it is used as an index.
        if (slot >= uint32_t(kSlots)) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_CharChargedBuffData : Too many buff", int(slot));
            continue;
        }
        const ChargedEffect* row = g_ChargedBuffDataBox.cideb_FindByID(id);
        if (row == nullptr) {
            g_Assert.ac_AssertFail(who, int(id));
            continue;
        }
        ChargedItemEffect& e = s.slots[slot];
        e.used = true;
        e.row = row;
        e.end = PackedDateTime(end);
    }
}

// Sets the kind 31 states again for the time they have left, because the login records restore the
// slots and not the states.
void sp_ChargedEffectAfterLoginComplete(Player& p) {
    ChargedState& s = Of(p);
    const time_t now = time_t(int64_t(platform::NowSeconds()) + g_WorldTimeRecord.offset);
    for (const ChargedItemEffect& e : s.slots) {
        if (!e.used || e.row == nullptr || e.row->kind != 31) continue;
        uint32_t keepMs;
        if (e.end.pdt_Value == PackedDateTime::kNever) {
            keepMs = StateKeepMs(0);
        } else {
            const int64_t left = e.end.pdt_ToTime64() - int64_t(now);
            // An effect that has run out gets no state; Refresh is what removes its slot.
            if (left <= 0) continue;
            // 90 seconds left become 90000 ms. Times beyond the 32-bit range, about 49 days, are
            // held at the maximum.
            const uint64_t ms = uint64_t(left) * 1000u;
            keepMs = ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms);
        }
        SetChargedState(p, *e.row, keepMs);
    }
}

// --- erase, marks, the test command ---

void SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* who = "OrvelObjectClass::OrvelPlayer::SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ";
    auto answer = [&](uint16_t code) {
        PacketBuilder<8> out;
        PacketBuild b(out, 4, 303);
        b.u16(code);
        if (b.pb_Finish()) p.so_SendProtocol(out);
    };
    // The slot is a 16-bit field at offset 2, so 4 bytes are needed; a shorter packet is reported
    // and gets no answer.
    if (n < 4) {
        g_Assert.ac_AssertFail(who, n);
        return;
    }
    const uint16_t slot = PacketField<uint16_t>(packet, 2);
    if (!ModeIn(p.so_GetMode(), kModesErase)) return answer(kEraseMode);
    ChargedState& s = Of(p);
    // The range is tested first, as the slot comes from the client and indexes the list in the
    // next test.
    if (slot >= kSlots || !s.slots[slot].used || s.slots[slot].row == nullptr) return answer(kEraseSlot);
    // The slot keeps the effect row and not the item, so the item is found again through the row's
    // item name to look it up among the deletable ones.
    const std::string name = charged_table::RowItemName(s.slots[slot].row);
    const uint16_t item = g_ItemDataBox.idb_IndexFromName(name.c_str());
    if (item == ItemDataBox::kNoItem) return answer(kEraseNoItem);
    if (!g_ChargedDeletableBuff.cdb_IsDeletable(item)) return answer(kEraseNotDeletable);
    ciee_Free(p, slot);
    answer(kEraseDone);
    // ciee_Free left the block as it was; this rebuilds it without the erased effect, and the
    // parameters are then worked out from the result.
    Refresh(p);
    RecalcAndNotify(p);
}

// Refuses a state that is already active at the same or a greater strength: with strength 2
// running, 1 and 2 are refused and 3 is allowed.
bool sp_CanChargedEnchant(Player& p, const ChargedEffect& row) {
    for (const ChargedItemEffect& e : Of(p).slots)
        if (e.used && e.row != nullptr && e.row->kind == 31 && e.row->value == row.value &&
            e.row->strength >= row.strength)
            return false;
    return true;
}

// Ends the matching effects by moving their end to year 1, not by freeing them. The slot stays
// used until the next Refresh finds it past its end, frees it and sends the messages.
void sp_RemoveEE_SETABSTATE(Player& p, uint16_t state) {
    for (ChargedItemEffect& e : Of(p).slots)
        if (e.used && e.row != nullptr && e.row->kind == 31 && e.row->value == state)
            e.end = PackedDateTime::pdt_Make(1, e.end.pdt_Month(), e.end.pdt_Day(), e.end.pdt_Hour(), e.end.pdt_Minute());
}

// Expires each used slot the same way; the parameters and the client change at the next Refresh.
void sp_RemoveAllChargeBuff(Player& p) {
    for (ChargedItemEffect& e : Of(p).slots)
        if (e.used)
            e.end = PackedDateTime::pdt_Make(1, e.end.pdt_Month(), e.end.pdt_Day(), e.end.pdt_Hour(), e.end.pdt_Minute());
}

// Puts an effect in a free slot for five minutes. It sends nothing and does not refresh, so the
// effect counts from the next Refresh on.
void sp_ChargedItemTest(Player& p, uint16_t effectID) {
    const ChargedEffect* row = g_ChargedBuffDataBox.cideb_FindByID(effectID);
    if (row == nullptr) return;
    ChargedState& s = Of(p);
    const int slot = s.cs_FirstFree();
    if (slot < 0) return;
    struct tm t = NowTm();
    // May pass 59; mktime carries it, so minute 58 becomes minute 3 of the next hour.
    t.tm_min += 5;
    t.tm_isdst = -1;
    const time_t end = mktime(&t);
    s.slots[slot].used = true;
    s.slots[slot].row = row;
    s.slots[slot].end = FromTime(end);
}

void ChargedEffectChatColorItemFree(Player& p, const ChargedEffect& newRow) {
    if (newRow.kind != 36) return;
    ChargedState& s = Of(p);
    const uint16_t n = newRow.value;
    // The flags come from the block as last refreshed, and freeing a slot in the loop does not
    // change them.
    const bool type1 = s.block.u8(Block::kChat1) != 0, type2 = s.block.u8(Block::kChat2) != 0;
    for (int i = 0; i < kSlots; ++i) {
        const ChargedItemEffect& e = s.slots[i];
        if (!e.used || e.row == nullptr || e.row->kind != 36) continue;
        const uint16_t r = e.row->value;
        // Frees the colour effects the new one replaces: those of the same type, every one when
        // the new type is 3, and an effect of type 3 when the new type is 1 or 2 and the other
        // type's flag is set. A new type 1 leaves a type 2 effect alone.
        if (r == n || n == 3 || (n == 1 && r == 3 && type2) || (n == 2 && r == 3 && type1)) ciee_Free(p, i);
    }
}

// --- the minute ---

void MinuteRoutine(Player& p) {
    house::ObjectOps::Of(p).sp_MiniHouseActivCheck(p);
    timed_item::sp_DecorationActivCheck(p);
    timed_item::sp_ActionItemActivCheck(p);
    // The costly recalculation runs only when an effect ended, while the notice below goes out
    // each time.
    if (Refresh(p)) {
        PlayerParameter::so_RecalcEquipParam(p);
        PlayerParameter::so_RecalcLastParam(p);
    }
    PlayerParameter::smo_NotifyParameterChange(p, true);
    // Comes after Refresh, because the booth steps are taken from the block.
    booth::so_ply_SendBoothSize(p);
    timed_item::sp_ChargedItemLimitCheck(p, ItemBoxType::Inventory);
    timed_item::sp_ChargedItemLimitCheck(p, ItemBoxType::Equipment);
    // A player in his mini house or leaving it keeps its box as it is.
    if (p.so_GetMode() != 4 && p.so_GetMode() != 5) timed_item::sp_ChargedItemLimitCheck(p, ItemBoxType::MiniHouse);
    timed_item::sp_SmallChargedItemLimitCheck(p);
}

// --- the can-use rule of the charged-buff item ---

uint16_t CanUse(Player& p, const ChargedEffect& row) {
    // Refuses an item that would bring no gain over the merged block, so it is not spent for
    // nothing. The comparisons mirror the merging in ciee_Activ, and a kind that raises two or
    // three values is refused only when none of them would rise.
    ChargedState& s = Of(p);
    // A full list would take the item and give nothing.
    if (s.cs_FirstFree() < 0) return UseEffect::kUseTableRefused;
    const ChargedEffectParameters& b = s.block;
    const uint32_t v = row.value;
    // Rounded exactly as in ciee_Activ, so an equal effect compares as equal and is refused.
    const uint32_t factor = v * 1024 / 1000;
    bool refused = false;
    switch (row.kind) {
    // Lower is better here: against the neutral 60 minutes a value of 60 is refused and 30 is
    // accepted.
    case 0: refused = b.u8(Block::kSilverWing) <= v; break;
    case 1: refused = b.u8(Block::kNoLoss) != 0; break;
    // Refuses a sum above the cap of 4: 3 steps plus 1 pass, 3 plus 2 do not.
    case 2: refused = b.u8(Block::kInvenSteps) + v >= 5; break;
    case 3: refused = b.u8(Block::kStorageSteps) + v >= 3; break;
    case 4: refused = b.u8(Block::kBoothSteps) + v >= 20; break;
    case 5: refused = b.u8(Block::kFastGather) != 0; break;
    case 6: refused = b.u16(Block::kHPStone) >= v; break;
    case 7: refused = b.u16(Block::kSPStone) >= v; break;
    case 8: refused = b.u16(Block::kHPStone) >= v && b.u16(Block::kSPStone) >= v; break;
    case 10: refused = b.u16(Block::kAttackFactor) >= factor; break;
    case 11: refused = b.u16(Block::kDefenceFactor) >= factor; break;
    case 12: refused = b.u16(Block::kAttackFactor) >= factor && b.u16(Block::kDefenceFactor) >= factor; break;
    case 13: refused = b.u16(Block::kHPRate) >= v; break;
    case 14: refused = b.u16(Block::kSPRate) >= v; break;
    case 15: refused = b.u16(Block::kHPRate) >= v && b.u16(Block::kSPRate) >= v && b.u16(Block::kLPRate) >= v; break;
    case 16: refused = b.u16(Block::kDropRate) >= v; break;
    case 17: refused = b.u8(Block::kMountFeed) != 0; break;
    case 18: refused = b.u16(Block::kExpRate) >= v; break;
    // Narrowed to the byte that ciee_Activ would store, so both sides have the same range.
    case 19: refused = b.u8(Block::kAllStats) >= uint8_t(v); break;
    case 20: refused = b.u16(Block::kAttackRate) >= v; break;
    case 21: refused = b.u16(Block::kDefenceRate) >= v; break;
    case 22: refused = b.u16(Block::kAttackRate) >= v && b.u16(Block::kDefenceRate) >= v; break;
    case 23: refused = b.u16(Block::kProduceCast) >= v; break;
    case 24: refused = b.u16(Block::kProduceMastery) >= v; break;
    case 25: refused = b.u16(Block::kProduceCast) >= v && b.u16(Block::kProduceMastery) >= v; break;
    case 31:
        if (!sp_CanChargedEnchant(p, row)) return UseEffect::kUseTableRefused;
        // This check has a side effect: the weaker effects of the same state are expired here, and
        // the Refresh that follows the new effect frees their slots.
        sp_RemoveEE_SETABSTATE(p, row.value);
        break;
    case 33: refused = b.u8(Block::kStorageAccess) != 0; break;
    case 34: refused = b.u16(Block::kLPRate) >= v; break;
    case 35: refused = b.u8(Block::kFlag35) == 1; break;
    case 38: refused = b.u8(Block::kNoExp) == 1; break;
    // These kinds have no test against the block and are accepted; a kind not listed at all is
    // refused.
    case 9: case 26: case 27: case 28: case 29: case 30: case 32: case 36: case 37: break;
    default: refused = true; break;
    }
    return refused ? UseEffect::kUseTableRefused : UseEffect::kUseDone;
}

} // namespace charged

// --- the use effect ---

namespace UseEffect {
namespace {

constexpr uint16_t kUseNoChargedRow = 1810;

// Ties the item-use steps to the charged effects: the check asks CanUse, and the effect starts the
// buff.
class UseItemChargedBuff final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell* cell) const override {
        if (cell == nullptr) return kUseTableRefused;
        const uint16_t id = cell->iic_Item.ir_ItemID;
        const ChargedEffect* row = g_ChargedBuffDataBox.cideb_FindByItem(id);
        if (row == nullptr) {
            Logs::ChargedItemLog << "OrvelObjectClass::OrvelPlayer::so_ply_ChargedBuff : This effect is already set "
                                 << int(id) << TextLog::endl;
            // An item without an effect row gets its own code, apart from the general refusal.
            return kUseNoChargedRow;
        }
        return charged::CanUse(p, *row);
    }
    void uib_Effect(Player& p, const ItemRecord& used, const UsedItemEntry&) const override {
        charged::so_ply_ChargedBuff(p, used.ir_RegNo, used.ir_ItemID);
        // The buff has refreshed the block by now, so the booth size sent includes any new booth
        // steps.
        booth::so_ply_SendBoothSize(p);
    }
};

const UseItemChargedBuff kChargedBuff;

} // namespace

const UseItemBase& ChargedBuff() { return kChargedBuff; }

} // namespace UseEffect

namespace charged {

const ChargedState* ChargedPlayerOps::StateOf(const OrvelObjectClass::OrvelObject& self) {
    // The cast drops const only because CastToPlayer takes a changeable object; the result goes to
    // Find, which reads. An object that is no player gives null.
    const Player* p = CastToPlayer(const_cast<OrvelObjectClass::OrvelObject*>(&self));
    return p != nullptr ? Find(*p) : nullptr;
}

itemfeature::ChargedParameters ChargedPlayerOps::sp_ChargedParameters(const OrvelObjectClass::OrvelObject& self) {
    const ChargedState* s = StateOf(self);
    // Without a state the struct's own initial values are returned, not those of cep_Default.
    return s != nullptr ? ParametersOf(s->block) : itemfeature::ChargedParameters{};
}

bool ChargedPlayerOps::sp_ChargedEffectFlag(const OrvelObjectClass::OrvelObject& self, int flag) {
    const ChargedState* s = StateOf(self);
    if (s == nullptr) return false;
    switch (flag) {
    case 13: return s->block.u8(Block::kChat1) != 0;
    case 14: return s->block.u8(Block::kChat2) != 0;
    case 15: return s->block.u8(Block::kChat3) != 0;
    default: return false;
    }
}

uint32_t ChargedPlayerOps::sp_SilverWingDelayMs(const OrvelObjectClass::OrvelObject& self) {
    const ChargedState* s = StateOf(self);
    // An object without a state gets the neutral delay of 60 minutes, that is 3600000 ms, and not
    // 0, which would mean no wait.
    ChargedEffectParameters defaults{};
    defaults.cep_Default();
    return uint32_t((s != nullptr ? s->block : defaults).u8(Block::kSilverWing)) * 60000u;
}

uint8_t ChargedPlayerOps::sp_ChargedBoothSteps(const OrvelObjectClass::OrvelObject& self) {
    const ChargedState* s = StateOf(self);
    return s != nullptr ? s->block.u8(Block::kBoothSteps) : 0;
}

void ChargedPlayerOps::so_CharChargedBuffData(OrvelObjectClass::OrvelObject& self, const uint8_t* records, int count) {
    if (Player* p = CastToPlayer(&self)) charged::so_CharChargedBuffData(*p, records, count);
}

void ChargedPlayerOps::sp_ChargedLoginRefresh(OrvelObjectClass::OrvelObject& self) {
    Player* p = CastToPlayer(&self);
    if (p == nullptr) return;
    item_mall::ResetMallState(*p);
    // Builds the block from the slots the login records filled; until then it does not reflect
    // them.
    Refresh(*p);
}

void ChargedPlayerOps::sp_ChargedEffectAfterLoginComplete(OrvelObjectClass::OrvelObject& self) {
    if (Player* p = CastToPlayer(&self)) charged::sp_ChargedEffectAfterLoginComplete(*p);
}

void ChargedPlayerOps::sp_ChargedMinuteRoutine(OrvelObjectClass::OrvelObject& self) {
    if (Player* p = CastToPlayer(&self)) MinuteRoutine(*p);
}

} // namespace charged
