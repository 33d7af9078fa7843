/*
 * Keeps a character's titles: events raise counters, counters are compared with the title table,
 * and each level reached is granted, listed and reported. The counting methods mostly go through
 * AddCounter or SetCounter, which mark the counter for saving and call CheckTitle; that grants
 * through GrantTitleLevel and SetTitleState, which tells the client and the database. Choosing the
 * title on display is a separate path, SetCurrentRequest, which swaps the current title, its
 * states and its display. All of it works on one shared TitleState, where each title packs two
 * bits of state per level.
 */
#include "player/CharacterTitle.h"

#include <cstring>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "platform/Clock.h"
#include "player/CharacterTitleData.h"
#include "player/ExperiencePlayer.h"
#include "player/PlayerHooks.h"
#include "server/AnnounceSystem.h"
#include "server/ServerClock.h"
#include "server/ProtocolPacket.h"
#include "server/PacketReader.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"

namespace {

// No record to the database may carry this number, and a character that has it is not announced
// either.
constexpr uint32_t kNoCharNo = 0xFFFFFFFFu;
constexpr uint32_t kDepartment = 24;

#pragma pack(push, 1)
struct SetCmd {  // 24/4
    uint16_t command;
    uint8_t title;
    uint8_t packed;
};
// Ten bytes only because of the packing: with natural alignment the 4-byte charNo would round the
// size up to 12.
struct DBSetCmd {  // 24/5
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t title;
    uint8_t packed;
};
struct CurrentAck {  // 24/2
    uint16_t command;
    uint8_t title;
    uint8_t level;
    uint16_t value;
    uint16_t result;
};
struct CurrentShow {  // 24/3
    uint16_t command;
    uint16_t handle;
    uint8_t title;
    uint8_t level;
    uint16_t value;
};
// Carries the new and the old title's pair together, each a title byte and a packed level and
// state, so a change of title needs no separate 24/5 for either.
struct CurrentDBCmd {  // 24/8
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t title;
    uint8_t level;
    uint16_t value;
    uint8_t newPair[2];
    uint8_t oldPair[2];
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(SetCmd, 4);
ZONE_PACKET_LAYOUT(DBSetCmd, 10);
ZONE_PACKET_LAYOUT(CurrentAck, 8);
ZONE_PACKET_LAYOUT(CurrentShow, 8);
ZONE_PACKET_LAYOUT(CurrentDBCmd, 16);

// Titles given only by quests, scripts and other direct grants.
bool DirectOnly(uint32_t title) {
    // CheckTitle turns these away, so their counters may grow without granting anything. Numbers
    // from kTitles up are included, which also keeps CheckTitle from indexing counters out of
    // range.
    switch (title) {
    case 0: case 1: case 2: case 5: case 10: case 44: case 57: case 117: case 118: case 119: return true;
    default: return title >= uint32_t(CCharacterTitleZone::kTitles);
    }
}

// These two count as held and owned at any level, whatever their stored states say.
bool AlwaysHeld(uint32_t title) { return title == CCharacterTitleZone::kPlainTitle || title == CCharacterTitleZone::kWeaponTitle; }

// Level in bits 0-5, state in bits 6-7: level 3 with state 2 gives 3 + 128 = 0x83.
uint8_t Packed(uint8_t level, uint8_t state) { return uint8_t((level & 0x3F) | state << 6); }

// The character number a record to the database may carry; false logs.
bool ValidCharNo(uint32_t charNo, const char* sender) {
    // Both refused values are logged, with different texts, and the caller then skips only its
    // database record.
    if (charNo == kNoCharNo) {
        char text[160];
        snprintf(text, sizeof text, "%s : invalid charregistnumber", sender);
        g_Assert.ac_AssertFail(text, 0);
        return false;
    }
    if (charNo == 0) {
        char text[160];
        snprintf(text, sizeof text, "%s : charregistnumber ", sender);
        g_Assert.ac_AssertFail(text, int(charNo));
        return false;
    }
    return true;
}

// The room left is tested before adding, so the sum itself cannot wrap.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

} // namespace

void CCharacterTitleZone::ClearState() {
    const int64_t now = int64_t(platform::NowSeconds());
    // The cool-down is carried over, so clearing the titles does not let the player change title
    // sooner.
    const uint32_t coolDown = t_.coolDownTick;
    t_ = TitleState{};
    t_.coolDownTick = coolDown;
    t_.currentValue = 0xFFFF;
    // The times start at now, not 0, so a first trade, death or party join counts only after its
    // full waiting time. The minute is set likewise, so the one already running is not counted.
    t_.tradeTime[0] = t_.tradeTime[1] = now;
    t_.deathTime = now;
    t_.partyTime = now;
    t_.lastMinute = now / 60;
}

// A pair out of range reads as never held instead of failing, so callers may pass unchecked
// numbers.
uint8_t CCharacterTitleZone::GetTitleState(uint32_t title, uint32_t level) const {
    if (title >= uint32_t(kTitles) || level >= uint32_t(kLevels)) return kNever;
    return uint8_t(t_.states[title] >> (2 * level) & 3);
}
// A level once had and since lost is still held here; IsOwned asks for more and leaves lost levels
// out.
bool CCharacterTitleZone::IsHeld(uint32_t title, uint32_t level) const {
    return AlwaysHeld(title) || GetTitleState(title, level) > kNever;
}
bool CCharacterTitleZone::IsOwned(uint32_t title, uint32_t level) const {
    return AlwaysHeld(title) || GetTitleState(title, level) > kLost;
}
bool CCharacterTitleZone::NeverHeld(uint32_t title, uint32_t level) const {
    return !AlwaysHeld(title) && GetTitleState(title, level) == kNever;
}

// Changes the two bits alone, with no list entry, packet or announcement. Level 2 means a shift of
// 4: bits 4-5 are cleared and then set, and the other levels keep theirs.
bool CCharacterTitleZone::SetTitleLevelState(uint32_t title, uint32_t level, uint8_t state) {
    if (title >= uint32_t(kTitles) || level >= uint32_t(kLevels)) return false;
    const int shift = int(2 * level);
    t_.states[title] = uint8_t((t_.states[title] & ~(3 << shift)) | (state & 3) << shift);
    return true;
}

// Adds the pair once, without its state, since the state is looked up when the list is sent. A
// pair already there is left alone, and a full list takes no more.
void CCharacterTitleZone::ListPair(uint8_t title, uint8_t level) {
    for (int i = 0; i < t_.count && i < TitleState::kMaxTitles; ++i)
        if (t_.titles[i][0] == title && (t_.titles[i][1] & 0x3F) == level) return;
    if (t_.count >= TitleState::kMaxTitles) return;
    t_.titles[t_.count][0] = title;
    t_.titles[t_.count][1] = level;
    ++t_.count;
}

void CCharacterTitleZone::SendSet(uint8_t title, uint8_t level, uint8_t state) {
    PacketBuilder<32> out;
    if (auto* o = out.pp_Layout<SetCmd>(ProtocolCommand{kDepartment, 4})) {
        o->title = title;
        o->packed = Packed(level, state);
        player_.so_GetPacketSink()->pcb_Append(&player_, out);
    }
    // Checked only after the client's packet has gone, so a character without a usable number
    // still sees the change but it is not sent to the database.
    if (!ValidCharNo(s_.nCharRegNo, "Send_NC_CT_DB_SET_CMD")) return;
    PacketBuilder<32> db;
    if (auto* o = db.pp_Layout<DBSetCmd>(ProtocolCommand{kDepartment, 5})) {
        o->handle = uint16_t(player_.so_OwnHandle());
        o->charNo = s_.nCharRegNo;
        o->title = title;
        o->packed = Packed(level, state);
        GameDBLinks().sls_SendPacket(db);
    }
}

bool CCharacterTitleZone::SetTitleState(uint32_t title, uint32_t level, uint8_t state) {
    // Read before the write, since it decides below whether there is anything to report.
    const uint8_t old = GetTitleState(title, level);
    if (!SetTitleLevelState(title, level, state)) return false;
    // Comes before the test for a change, so a level set to the state it already has is still
    // listed. The casts to one byte lose nothing, because the range was checked just above.
    ListPair(uint8_t(title), uint8_t(level));
    if (old == (state & 3)) return true;
    SendSet(uint8_t(title), uint8_t(level), uint8_t(state & 3));
    // By now the state is stored and reported; a missing name or number only suppresses the
    // announcement, and the result is still true.
    if (player_.so_GetName().fn_IsEmpty() || s_.nCharRegNo == kNoCharNo) return true;
    gAnnounceSystem.AnnounceTitle(player_, title, level);
    return true;
}

// Pays the fame without asking whether the level is already owned, so that check is the caller's:
// CheckTitle calls this only for levels at kLost or below.
void CCharacterTitleZone::GrantTitleLevel(uint32_t title, uint32_t level) {
    if (const uint32_t fame = TitleTable::Fame(title, level); fame != 0) {
        PlayerExperience::so_GainFame(player_, fame);
        PlayerExperience::sp_SaveAndReportFame(player_);
    }
    SetTitleState(title, level, kOwned);
}

bool CCharacterTitleZone::CheckTitle(uint32_t c) {
    if (DirectOnly(c) || !TitleTable::Enabled(c)) return false;
    const uint64_t v = t_.counters[c];
    // Counter 9 counts deaths, but the title goes by character level and only as long as that
    // counter is 0. With one death recorded no further level is granted; levels granted earlier
    // stay.
    if (c == 9) {
        if (v != 0) return false;
        const uint32_t level = s_.Level();
        for (uint32_t L = 0; L < uint32_t(kLevels); ++L)
            if (level >= TitleTable::Threshold(c, L) && GetTitleState(c, L) <= kLost) GrantTitleLevel(c, L);
        return true;
    }
    // Each level is tested by itself, so one large step of the counter can grant several at once.
    for (uint32_t L = 0; L < uint32_t(kLevels); ++L) {
        const uint64_t threshold = TitleTable::Threshold(c, L);
        // Most thresholds are compared as they stand. Titles 6 and 7 have theirs in millions and
        // thousands, and for 43 the counter becomes a percentage of 512: 256 gives 25600 >> 9 =
        // 50, which reaches a threshold of 50.
        bool reached;
        if (c == 6)
            reached = v >= threshold * 1000000u;
        else if (c == 7)
            reached = v >= threshold * 1000u;
        else if (c == 43)
            reached = uint64_t(uint32_t(uint32_t(v) * 100u) >> 9) >= threshold;
        else
            reached = v >= threshold;
        if (reached && GetTitleState(c, L) <= kLost) GrantTitleLevel(c, L);
    }
    // Title 15 alone is taken back here when its counter falls below the threshold. The level goes
    // to kLost, not kNever, so it still counts as once held.
    if (c == 15)
        for (uint32_t L = 0; L < uint32_t(kLevels); ++L)
            if (v < TitleTable::Threshold(c, L) && GetTitleState(c, L) > kLost) SetTitleState(c, L, kLost);
    return true;
}

// Sets the current title in memory only; level states, packets and the cool-down are left to
// SetCurrentRequest.
bool CCharacterTitleZone::SetCurrentTitle(uint8_t title, uint8_t level, uint16_t value, const char* display) {
    if (!AlwaysHeld(title) && GetTitleState(title, level) < kOwned) return false;
    t_.currentType = title;
    t_.currentElement = level;
    t_.currentValue = value;
    const char* text = display != nullptr ? display : title == kPlainTitle ? "" : TitleTable::Text(title, level);
    // strncpy adds no terminator when the text fills the space, so the last byte is set to 0 and a
    // long text is cut.
    strncpy(t_.currentText, text, sizeof t_.currentText - 1);
    t_.currentText[sizeof t_.currentText - 1] = 0;
    return true;
}

// --- counting ---

void CCharacterTitleZone::SetCounter(uint32_t title, uint64_t value) {
    if (title >= uint32_t(kTitles)) return;
    // Only a real change marks the counter for saving, but the check runs either way.
    if (t_.counters[title] != value) Mark(title);
    t_.counters[title] = value;
    CheckTitle(title);
}

void CCharacterTitleZone::AddCounter(uint32_t title, int64_t amount) {
    if (title >= uint32_t(kTitles)) return;
    uint64_t& c = t_.counters[title];
    // The sum stops at UINT64_MAX and the difference at 0. The negative side works with -(amount +
    // 1), because negating INT64_MIN would overflow: a counter of 5 and an amount of -3 give 5 - 2
    // - 1 = 2.
    if (amount >= 0)
        c = SaturatingAdd(c, uint64_t(amount));
    else
        c = c > uint64_t(-(amount + 1)) ? c - uint64_t(-(amount + 1)) - 1 : 0;
    Mark(title);
    CheckTitle(title);
}

void CCharacterTitleZone::CountPlayMinutes() {
    const int64_t minute = int64_t(platform::NowSeconds()) / 60;
    // A call within the same minute does nothing, and a call after a longer gap adds one, not the
    // number of minutes passed.
    if (minute == t_.lastMinute) return;
    t_.lastMinute = minute;
    AddCounter(3, 1);
    AddCounter(4, 1);
    AddCounter(41, 1);
    // Recounted in full, not added to, because levels may have been gained since the last minute.
    SetCounter(43, CountOwnedLevels());
}

void CCharacterTitleZone::CountTrade(int side, uint32_t title, uint64_t amount, uint32_t partner) {
    const int64_t now = int64_t(platform::NowSeconds());
    // A trade counts only more than 30 seconds after the last one on the same side and with
    // another partner. Time and partner are stored even when it does not count, so trades 20
    // seconds apart keep restarting the wait.
    const bool counts = now - t_.tradeTime[side] > 30 && partner != t_.tradePartner[side];
    t_.tradeTime[side] = now;
    t_.tradePartner[side] = partner;
    // Capped because AddCounter takes a signed amount, and a larger value would turn negative and
    // lower the counter.
    if (counts) AddCounter(title, amount > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(amount));
}

void CCharacterTitleZone::CountDeath(uint16_t killer) {
    const int64_t now = int64_t(platform::NowSeconds());
    const bool counts = now - t_.deathTime > 180 && killer != t_.deathKiller;
    t_.deathTime = now;
    t_.deathKiller = killer;
    // Each death raises counter 9, and so closes title 9. Counter 8 needs over 180 seconds since
    // the last death and another killer.
    AddCounter(9, 1);
    if (counts) AddCounter(8, 1);
}

void CCharacterTitleZone::CountMobKill(uint32_t monsterLevel) {
    // Monsters up to ten levels below the player count: at level 50 a level 40 monster does and a
    // level 39 one does not.
    if (uint64_t(monsterLevel) + 10 >= s_.Level()) AddCounter(11, 1);
}

void CCharacterTitleZone::CountPartyJoin(uint16_t party, uint32_t members) {
    if (members < 5) return;
    const int64_t now = int64_t(platform::NowSeconds());
    // Unlike a trade, a join that does not count leaves the stored time and party alone, so it
    // does not restart the 60 seconds.
    if (now - t_.partyTime <= 60 || party == t_.partyNo) return;
    t_.partyTime = now;
    t_.partyNo = party;
    AddCounter(16, 1);
}

// Success at level 2 or more leaves outcome 1, below that 2, and a failure or break leaves 0.
// Counter 29 thus needs two such successes in a row on the same item, and counter 31 keeps the
// highest level reached.
void CCharacterTitleZone::CountUpgradeSuccess(uint64_t itemKey, uint8_t level) {
    if (level >= 2) {
        AddCounter(27, 1);
        if (itemKey == t_.upgradeKey && t_.upgradeOutcome == 1) AddCounter(29, 1);
        if ((t_.counters[31] & 0xFF) < level) SetCounter(31, level);
    }
    t_.upgradeKey = itemKey;
    t_.upgradeOutcome = level >= 2 ? 1 : 2;
}

void CCharacterTitleZone::CountUpgradeFail(uint64_t itemKey, uint8_t level) {
    AddCounter(28, 1);
    // Counts a failure straight after another on the same item. The stored outcome must be read
    // before it is overwritten below.
    if (level > 1 && itemKey == t_.upgradeKey && t_.upgradeOutcome == 0) AddCounter(30, 1);
    t_.upgradeKey = itemKey;
    t_.upgradeOutcome = 0;
}

void CCharacterTitleZone::CountUpgradeBreak(uint64_t itemKey) {
    AddCounter(32, 1);
    // A break is also a failure, so it raises both counters. It leaves outcome 0, and a later
    // failure with the same key can then count as the second in a row.
    AddCounter(28, 1);
    t_.upgradeKey = itemKey;
    t_.upgradeOutcome = 0;
}

void CCharacterTitleZone::CountKQEnd(bool won18) {
    const FieldMapBase* map = player_.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    // Nothing is counted on no map, on a map without a row, or on a map of another kind.
    if (row != nullptr && row[FieldListRow::kMapKind] == 1) Plus(won18 ? 21 : 22);
}

// The play minutes feed counter 41, so it starts from 0 again here. Levels already granted stay,
// since CheckTitle takes back only title 15.
void CCharacterTitleZone::ResetCounter41() {
    if (t_.counters[41] != 0) Mark(41);
    t_.counters[41] = 0;
    CheckTitle(41);
}

void CCharacterTitleZone::CountLevel(uint8_t level) {
    const uint8_t cls = s_.ClassId();
    int counter = -1;
    // The class picks which counter holds the level; class 7, for example, sets counter 46. Class
    // 0 and classes above 27 have none.
    if (cls >= 1 && cls <= 5) counter = 45;
    else if (cls >= 6 && cls <= 10) counter = 46;
    else if (cls >= 11 && cls <= 15) counter = 47;
    else if (cls >= 16 && cls <= 20) counter = 48;
    else if (cls >= 21 && cls <= 25) counter = 60;
    else if (cls >= 26 && cls <= 27) counter = 113;
    if (counter >= 0) SetCounter(uint32_t(counter), level);
    // Title 9 depends on the character's level, so it is checked here although its own counter has
    // not moved.
    Mark(9);
    CheckTitle(9);
}

void CCharacterTitleZone::CountDiceWin(uint16_t amount) {
    // Winnings add up: only the listed counters are ever set back.
    if (amount != 0) AddCounter(58, amount);
}

// Counts every level that is not kNever, so lost levels are included, and the weapon title adds
// all its levels whatever its stored states.
uint32_t CCharacterTitleZone::CountOwnedLevels() const {
    uint32_t n = 0;
    for (uint32_t t = 0; t < uint32_t(kTitles); ++t) {
        if (t == kWeaponTitle) {
            n += kLevels;
            continue;
        }
        for (uint32_t L = 0; L < uint32_t(kLevels); ++L) n += GetTitleState(t, L) != kNever;
    }
    return n;
}

bool CCharacterTitleZone::CounterChanged(uint32_t title) const {
    // A counter the table leaves out of saving reads as unchanged, even when it has been marked.
    if (title >= uint32_t(kTitles) || TitleTable::CounterNotSaved(title)) return false;
    return t_.changed[title];
}

// --- the current title ---

void CCharacterTitleZone::EndStates(uint8_t title, uint8_t level) {
    const auto* record = g_CharacterTitleStateServer.GetStateData(title, level);
    if (record == nullptr) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player_);
    // Goes through all entries, passing over negative numbers and states that are not active; the
    // state list's routine runs once at the end.
    for (int i = 0; i < record->count; ++i) {
        const auto& e = record->entries[i];
        if (e.mainState >= 0 && states.so_IsAbstateActive(player_, uint16_t(e.mainState)))
            states.so_AbnormalState_Reset(player_, uint16_t(e.mainState));
        if (e.state >= 0 && states.so_IsAbstateActive(player_, uint16_t(e.state)))
            states.so_AbnormalState_Reset(player_, uint16_t(e.state));
    }
    states.asl_Routine(player_);
}

void CCharacterTitleZone::ApplyCurrentStates() {
    const auto* record = g_CharacterTitleStateServer.GetStateData(t_.currentType, t_.currentElement);
    if (record == nullptr) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player_);
    for (int i = 0; i < record->count; ++i) {
        const auto& e = record->entries[i];
        // Entries are applied in order, and the first negative or refused one ends the loop, so
        // those after it are not applied.
        if (e.state < 0) break;
        if (!states.so_AbnormalState_SetDefault(player_, &player_, e.state, e.strength, true)) break;
    }
}

uint16_t CCharacterTitleZone::SetCurrentRequest(uint8_t title, uint8_t level, uint16_t value) {
    // Every way out goes through this, so the client gets a 24/2 for each request, refused or
    // accepted. The level is passed in because the weapon title may show another than the one
    // requested.
    auto answer = [&](uint16_t result, uint8_t shownLevel) {
        PacketBuilder<32> out;
        if (auto* o = out.pp_Layout<CurrentAck>(ProtocolCommand{kDepartment, 2})) {
            o->title = title;
            o->level = shownLevel;
            o->value = value;
            o->result = result;
            player_.so_GetPacketSink()->pcb_Append(&player_, out);
        }
        return result;
    };
    const uint8_t mode = player_.so_GetMode();
    if (mode != 1 && mode != 2) return answer(BadMode, level);
    if (!TickReached(ServerTick::Now(), t_.coolDownTick + 1)) return answer(CoolDown, level);
    if (!IsOwned(title, level)) return answer(NotOwned, level);
    const char* display = nullptr;
    // The weapon title's level comes from the weapon; the state and the
    // database keep the pair as requested.
    const uint8_t requested = level;
    if (title == kWeaponTitle) {
        uint8_t weaponLevel = 0;
        if (!itemfeature::ObjectOps::Of(player_).sp_SelectWeaponTitle(player_, value, &weaponLevel, &display))
            return answer(NotOwned, level);
        level = weaponLevel;
    }
    // Kept before SetCurrentTitle overwrites them; the database record and EndStates need them
    // later.
    const uint8_t oldTitle = t_.currentType, oldLevel = t_.currentElement;
    const uint8_t oldState = IsOwned(oldTitle, oldLevel) ? kOwned : kLost;
    // Writing the bits first means SetTitleState finds no change: it lists the old pair but sends
    // no packet and announces nothing. Without this line, giving up a title would be reported and
    // announced like a new one.
    SetTitleLevelState(oldTitle, oldLevel, oldState);
    SetTitleState(oldTitle, oldLevel, oldState);
    SetCurrentTitle(title, level, value, display);
    // Must follow the reset of the old title. When the same title and level are chosen again, the
    // other order would leave the level no longer current.
    SetTitleLevelState(title, requested, kCurrent);
    ListPair(title, requested);

    if (ValidCharNo(s_.nCharRegNo, "CCharacterTitleZone::Send_NC_CT_SET_CURRENT_DB_CMD")) {
        PacketBuilder<32> db;
        if (auto* o = db.pp_Layout<CurrentDBCmd>(ProtocolCommand{kDepartment, 8})) {
            o->handle = uint16_t(player_.so_OwnHandle());
            o->charNo = s_.nCharRegNo;
            o->title = title;
            o->level = requested;
            o->value = value;
            o->newPair[0] = title;
            o->newPair[1] = Packed(requested, kCurrent);
            o->oldPair[0] = oldTitle;
            o->oldPair[1] = Packed(oldLevel, kOwned);
            GameDBLinks().sls_SendPacket(db);
        }
    }
    answer(Accepted, level);
    const FieldMapBase* map = player_.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    const bool anonymous = row != nullptr && row[FieldListRow::kAnonymousFlag] != 0;
    // On a map with the anonymous flag the others in view are not told of the new title, and the
    // refresh below is skipped too.
    if (!anonymous) {
        PacketBuilder<32> show;
        if (auto* o = show.pp_Layout<CurrentShow>(ProtocolCommand{kDepartment, 3})) {
            o->handle = uint16_t(player_.so_OwnHandle());
            o->title = title;
            o->level = level;
            o->value = value;
            ObjectBroadcast_InView(player_, show, show.pp_Length(), false);
        }
    }
    // Set only on this accepted path, so a refused request costs no waiting time.
    t_.coolDownTick = ServerTick::Now() + kCoolDownTicks;
    // The refresh rebuilds the record from the saved base: the position stays.
    if (!anonymous) {
        const LocationRecord at = *player_.so_GetLocation();
        PlayerHooks::sp_BriefInfoRefresh(player_);
        *player_.so_GetLocation() = at;
    }
    // The old title's states end before the new ones start; the other way round, a state that both
    // titles give would be removed again at once.
    EndStates(oldTitle, oldLevel);
    ApplyCurrentStates();
    return Accepted;
}
