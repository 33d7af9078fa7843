/*
 * Keeps one player's learned skills with their cool times, empowerment levels, mastery and toggle
 * flags. csl_Store loads them from database bodies that may come in several parts, and
 * csl_FillSaveBuffer and csl_FillClientBuffer write them out again in chunks. Lookups are binary
 * searches, so learned_ has to be sorted by ID: a load sorts after its last part and csl_Learn
 * after each new skill. Cool times are held as end ticks, ten to the second, and become remaining
 * seconds in the buffers. Empowerment is a word of four 4-bit levels whose limits apply to a
 * skill's whole chain of steps.
 */
#include "combat/skill/CharaterSkillList.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/SkillDataBox.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/Parameter.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "server/CurrentServerTime.h"
#include "server/ProtocolPacket.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace {

// Copies bytes instead of casting the pointer, because record fields are not aligned: a record
// holds a 32-bit value at offset 6.
template <class T>
T At(const uint8_t* p, size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}
template <class T>
void Put(uint8_t* p, size_t offset, T v) {
    std::memcpy(p + offset, &v, sizeof v);
}

// now + ticks, kept within the clock's range rather than wrapping round.
uint32_t TickAfter(uint32_t now, int64_t ticks) {
    // The sum is made in 64 bits and then clamped: now 2 with -3 ticks gives 0, where 32-bit
    // arithmetic would give a time far in the future.
    const int64_t end = int64_t(now) + ticks;
    return end < 0 ? 0 : end > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(end);
}

int Level(uint16_t word, int kind) { return CharaterSkillList::csl_Level(word, kind); }

// These IDs are left out of the client's list but are still saved like others.
constexpr uint16_t kHidden[] = {29200, 29201, 29202, 29203, 29204, 29205, 29428, 29429, 29535, 29536};

constexpr ProtocolCommand kMastery{18, 29};

} // namespace

CharaterSkillList::CharaterSkillList() { learned_.reserve(kMaxRecords); }

void CharaterSkillList::csl_Clear() {
    learned_.clear();
    // A zero count is also what makes the next csl_Store begin a new load and take its total.
    count_ = 0;
    sized_ = 0;
    toggles_.clear();
}

void CharaterSkillList::Sort() {
    std::stable_sort(learned_.begin(), learned_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
}

// The body has a 9-byte head, with the total of the whole load at 5 and the number of records in
// this part at 7, followed by the records. A body that fails the length or count checks is refused
// before anything is stored.
void CharaterSkillList::csl_Store(const uint8_t* body, int n) {
    FUNCTION_TRACE("CharaterSkillList::csl_Store");
    if (body == nullptr || n < 9) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_Store : Invalid length", n);
        return;
    }
    const uint16_t total = At<uint16_t>(body, 5), count = At<uint16_t>(body, 7);
    if (count >= kMaxRecords) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_Store : Too many skills", count);
        return;
    }
    if (9 + int64_t(count) * kRecordSize > n) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_Store : Invalid length", n);
        return;
    }
    // The first part of a load sets the expected total and drops old entries. Later parts find
    // count_ above 0 and append.
    if (count_ == 0) {
        learned_.clear();
        sized_ = total;
        toggles_.clear();
    }
    const uint32_t now = ServerTick::Now();
    const int64_t serverTime = CurrentServerTime();
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        // Records beyond the total are dropped but counted, so one assertion reports them together
        // after the loop.
        if (count_ >= sized_) {
            ++refused;
            continue;
        }
        const uint8_t* r = body + 9 + size_t(i) * kRecordSize;
        Entry e;
        e.id = At<uint16_t>(r, 4);
        e.empower = At<uint16_t>(r, 10);
        e.mastery = At<uint32_t>(r, 12);
        const uint32_t remain = At<uint32_t>(r, 6);
        // A save stamped later than now counts as no time gone by.
        const int64_t elapsed = std::max<int64_t>(0, serverTime - int64_t(At<uint32_t>(r, 0)));
        // A saved cool time marks the entry as changed. Otherwise a mode-1 save after the cool
        // time has run out would skip it, and the old remaining time would stay in the database.
        e.changed = remain != 0 ? 1 : 0;
        // Time spent offline counts: 30 seconds left at a save 12 seconds ago gives 18, so the end
        // is now + 180 ticks. A longer absence gives 0 and the skill is ready.
        e.coolEnd = TickAfter(now, std::max<int64_t>(0, int64_t(remain) - elapsed) * 10);
        learned_.push_back(e);
        ++count_;
        csl_Toggle_Store(e.id);
    }
    if (refused > 0) g_Assert.ac_AssertFail("CharaterSkillList::csl_Store : Over the total", refused);
    // Sorted once, when the last expected record has come in; until then csl_FindSkill cannot be
    // relied on. The second test skips the sort for a part that added nothing.
    if (count_ == sized_ && count > refused) Sort();
}

// Needs learned_ sorted by ID. The pointer leads into the vector, so learning, unlearning or
// sorting makes it stale.
const CharaterSkillList::Entry* CharaterSkillList::csl_FindSkill(uint16_t id) const {
    auto it = std::lower_bound(learned_.begin(), learned_.end(), id,
                               [](const Entry& e, uint16_t key) { return e.id < key; });
    return it != learned_.end() && it->id == id ? &*it : nullptr;
}

CharaterSkillList::Entry* CharaterSkillList::csl_FindSkill(uint16_t id) {
    return const_cast<Entry*>(static_cast<const CharaterSkillList*>(this)->csl_FindSkill(id));
}

void CharaterSkillList::csl_Learn(uint16_t id) {
    FUNCTION_TRACE("CharaterSkillList::csl_Learn");
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("void CharaterSkillList::csl_Learn(OrvelSkillID skill) NotFind Skill ID ", id);
        return;
    }
    Entry e;
    e.id = id;
    // Ending now means ready at once, since csl_CoolTimeCheck accepts a tick equal to the end.
    e.coolEnd = ServerTick::Now();
    // A next step starts with the cool time its previous step still runs.
    if (skill->PrevStep != nullptr)
        if (const Entry* prev = csl_FindSkill(skill->PrevStep->sdi_ID())) {
            e.coolEnd = prev->coolEnd;
            e.changed = prev->changed;
        }
    // The previous step's values are already copied: prev may dangle once this call makes the
    // vector grow.
    learned_.push_back(e);
    ++count_;
    Sort();
    csl_Toggle_Store(id);
}

void CharaterSkillList::csl_UnLearn(uint16_t id) {
    FUNCTION_TRACE("CharaterSkillList::csl_UnLearn");
    const Entry* e = csl_FindSkill(id);
    if (e == nullptr) return;
    // Erasing keeps the order of the others, so no new sort is needed.
    learned_.erase(learned_.begin() + (e - learned_.data()));
    --count_;
}

bool CharaterSkillList::csl_CoolTimeCheck(uint16_t id) const {
    const Entry* e = csl_FindSkill(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_CoolTimeCheck : Invalid skill id", id);
        return false;
    }
    return ServerTick::Now() >= e->coolEnd;
}

void CharaterSkillList::csl_SetCoolTime(uint16_t id, uint32_t coolMs, int32_t group, uint32_t groupMs,
                                        uint32_t cutMs) {
    FUNCTION_TRACE("CharaterSkillList::csl_SetCoolTime");
    Entry* e = csl_FindSkill(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_SetCoolTime : Not learn", id);
        return;
    }
    const uint32_t now = ServerTick::Now();
    // Milliseconds become ticks, less 3 ticks of tolerance: 5000 ms without a cut gives 50 - 3 =
    // 47 ticks. A cut larger than the cool time gives an end before now, which means ready.
    e->coolEnd = TickAfter(now, (int64_t(coolMs) - int64_t(cutMs)) * 10 / 1000 - 3);
    const uint32_t groupEnd = TickAfter(now, (int64_t(groupMs) - int64_t(cutMs)) * 10 / 1000 - 3);
    for (Entry& other : learned_) {
        if (&other == e) continue;
        uint32_t ignored = 0;
        // Other skills of the group are only ever pushed later: one whose own cool time runs past
        // groupEnd keeps it. The used skill is skipped above because its own time was just set.
        if (csl_GetDelayGroup(other.id, &ignored) == group) other.coolEnd = std::max(other.coolEnd, groupEnd);
    }
}

bool CharaterSkillList::csl_UpdateCoolTime(uint16_t id, uint32_t tick) {
    Entry* e = csl_FindSkill(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_UpdateCoolTime : Not learn", id);
        return false;
    }
    // Can only shorten a cool time. False also means that the given tick would not have been
    // earlier than the present end.
    if (tick >= e->coolEnd) return false;
    e->coolEnd = tick;
    return true;
}

void CharaterSkillList::csl_SufferingAttack_CoolTimeMinus() {
    const uint32_t now = ServerTick::Now();
    for (Entry& e : learned_) {
        if (e.coolEnd <= now) continue;
        const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(e.id);
        if (skill == nullptr || !skill->sdi_HasSpecial(46)) continue;
        // The special's value is in milliseconds: 2000 takes 20 ticks off the end. The new end may
        // lie before now, which simply makes the skill ready.
        e.coolEnd = TickAfter(e.coolEnd, -int64_t(skill->sdi_SpecialValue(46)) * 10 / 1000);
    }
}

int32_t CharaterSkillList::csl_GetDelayGroup(uint16_t id, uint32_t* groupMs) {
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_GetDelayGroup : Cannot found Skill", id);
        return -1;
    }
    // Written only for a known skill; after a -1 the caller's variable holds what it held before.
    if (groupMs) *groupMs = skill->sdi_DlyTime();
    return skill->sdi_DlyGroupNum();
}

// Follows NextStep to the end of the chain, whether or not those steps are learned. An unknown ID
// comes back unchanged.
uint16_t CharaterSkillList::csl_MaximumSkill(uint16_t id) {
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
    if (skill == nullptr) return id;
    while (skill->NextStep != nullptr) skill = skill->NextStep;
    return skill->sdi_ID();
}

// Adds up the levels from the given step back to the first, counting learned steps only. Callers
// pass csl_MaximumSkill(id) to cover the whole chain, since points may sit on different steps.
uint16_t CharaterSkillList::csl_EmpowerStruct(uint16_t id) const {
    int sum[4] = {};
    for (const SkillDataIndex* s = g_SkillDataBox.sdb_FindSkill(id); s != nullptr; s = s->PrevStep)
        if (const Entry* e = csl_FindSkill(s->sdi_ID()))
            for (int k = 0; k < 4; ++k) sum[k] += Level(e->empower, k);
    uint16_t word = 0;
    for (int k = 0; k < 4; ++k) {
        // Capped so that the level fits its 4 bits; a larger sum would spill into the next one.
        if (sum[k] > 5) {
            g_Assert.ac_AssertFail("CharaterSkillList::csl_EmpowerStruct : Too many empow.damage", sum[k]);
            sum[k] = 5;
        }
        // Kind k takes bits 4k to 4k + 3: levels 1, 0, 3, 0 make 0x0301.
        word = uint16_t(word | sum[k] << (4 * k));
    }
    return word;
}

int CharaterSkillList::csl_EmpowerSummary() const {
    int sum = 0;
    for (const Entry& e : learned_)
        for (int k = 0; k < 4; ++k) sum += Level(e.empower, k);
    return sum;
}

void CharaterSkillList::csl_EmpowerClear() {
    for (Entry& e : learned_) e.empower = 0;
}

// Checks everything before changing anything: on false the entry and *result are as they were. The
// add and remove limits are tested against the chain's sums, the final levels against this entry
// alone.
bool CharaterSkillList::csl_EmpowerAlloc(uint16_t id, uint16_t add, uint16_t remove, uint16_t* result) {
    FUNCTION_TRACE("CharaterSkillList::csl_EmpowerAlloc");
    static const char* const kTooMany[8] = {
        "CharaterSkillList::csl_EmpowerAlloc : Too many point1", "CharaterSkillList::csl_EmpowerAlloc : Too many point2",
        "CharaterSkillList::csl_EmpowerAlloc : Too many point3", "CharaterSkillList::csl_EmpowerAlloc : Too many point4",
        "CharaterSkillList::csl_EmpowerAlloc : Too many point5", "CharaterSkillList::csl_EmpowerAlloc : Too many point6",
        "CharaterSkillList::csl_EmpowerAlloc : Too many point7", "CharaterSkillList::csl_EmpowerAlloc : Too many point8"};
    const uint16_t current = csl_EmpowerStruct(csl_MaximumSkill(id));
    // A chain level may reach 5 at most: 3 + 2 passes, 3 + 3 is refused. Removal is not offset
    // here, so adding 1 and removing 1 at level 5 is refused too.
    for (int k = 0; k < 4; ++k)
        if (Level(current, k) + Level(add, k) >= 6) {
            g_Assert.ac_AssertFail(kTooMany[k], Level(current, k) + Level(add, k));
            return false;
        }
    for (int k = 0; k < 4; ++k)
        if (Level(current, k) < Level(remove, k)) {
            g_Assert.ac_AssertFail(kTooMany[4 + k], Level(current, k) - Level(remove, k));
            return false;
        }
    Entry* e = csl_FindSkill(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_EmpowerAlloc : Not learn", id);
        return false;
    }
    // The chain may hold the points on another step: a level of this entry
    // never goes below 0 (it would wrap into its 4 bits).
    uint16_t word = 0;
    // Say the chain holds 4 points, 3 on an earlier step and 1 here. Removing 2 passes the chain
    // test, yet this entry would go to -1, so it is refused.
    for (int k = 0; k < 4; ++k) {
        const int v = Level(e->empower, k) + Level(add, k) - Level(remove, k);
        if (v < 0) {
            g_Assert.ac_AssertFail(kTooMany[4 + k], v);
            return false;
        }
        word = uint16_t(word | (v & 0xF) << (4 * k));
    }
    e->empower = word;
    if (result) *result = word;
    return true;
}

bool CharaterSkillList::csl_AddMastery(OrvelObjectClass::OrvelObject& player, uint16_t id, uint32_t points) {
    Entry* e = csl_FindSkill(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_AddMastery : Not learn", id);
        return false;
    }
    e->mastery += points;
    // Makes the next mode-1 save write the entry even though no cool time is running.
    e->changed = 1;
    PacketBuilder<> out;
    uint8_t* o = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(kMastery));
    Put<uint16_t>(o, 2, id);
    // The client gets the new total, not the points gained.
    Put<uint32_t>(o, 4, e->mastery);
    if (!out.pp_SetPacketLen(8)) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_AddMastery : Packet Too Long", 8);
        // Still true: the mastery has been added, only the message is missing.
        return true;
    }
    player.so_SendProtocol(out);
    return true;
}

bool CharaterSkillList::csl_PreSkillCheck(const char* name) const {
    // A dash in the data means that no earlier skill is required.
    if (name != nullptr && strcmp(name, "-") == 0) return true;
    const SkillDataIndex* skill = g_SkillDataBox.GetSkillIndexByName(name);
    return skill != nullptr && csl_IsLearn(skill->sdi_ID());
}

// Works out the SP, HP and LP costs and, with take set, also pays them; nothing is paid unless all
// three can be. *empower is filled before the costs are compared, so it is valid even when the
// player cannot pay.
bool CharaterSkillList::csl_CheckSkillCost(OrvelObjectClass::OrvelObject& player, uint16_t id,
                                           const SkillDataIndex* skill, uint16_t* empower, bool take) {
    if (skill == nullptr || skill->SkillInfo == nullptr || player.so_ObjectType() != ObjectKind::Player) return false;
    auto& p = static_cast<OrvelObjectClass::OrvelPlayer&>(player);
    const uint16_t word = csl_EmpowerStruct(csl_MaximumSkill(id));
    if (empower) *empower = word;

    // Fixed part plus a per-mille share of the maximum: 20 SP and a rate of 50 at 1000 MaxSP cost
    // 70. The order of the next steps matters: an empowerment of 10 and then a use rate of 800
    // give 60 and then 48, while the reverse order would give 46.
    int64_t sp = int64_t(skill->sdi_SP()) + int64_t(points::MaxSP(p)) * skill->sdi_SPRate() / 1000;
    if (const int level = Level(word, kSP); level > 0) sp -= skill->sdi_Empow(SkillDataIndex::kEmpowSP, level);
    if (sp < 0) sp = 0;
    if (const Parameter::Container* c = player::ObjectOps::Of(player).so_GetParameterContainer(player))
        sp = sp * std::max<int64_t>(0, c->AbsSPUseRate) / 1000;
    itemfeature::ObjectOps& items = itemfeature::ObjectOps::Of(player);
    if (ItemActionObserveManager* observer = items.so_GetItemActionObserver(player);
        observer != nullptr && !skill->GroupRows.empty()) {
        itemfeature::ItemActionResults results;
        // One run covers every group of the skill.
        const bool fired = items.EventRunSkill(player, observer, results, id, 3, nullptr);
        if (fired) sp = itemfeature::ItemActionResult_ApplyRate(results, int32_t(std::min<int64_t>(sp, INT32_MAX)));
    }
    sp = abstate::ObjectOps::Of(player).smo_AbstateUseSP(player, uint32_t(std::clamp<int64_t>(sp, 0, UINT32_MAX)));
    const int64_t hp = int64_t(skill->sdi_HP()) + int64_t(points::MaxHP(p)) * skill->sdi_HPRate() / 1000;
    const uint32_t lp = skill->sdi_LP();

    // HP must stay above the cost, so paying never leaves the player at 0; SP and LP may be spent
    // to the last point.
    if (int64_t(points::SP(p)) < sp || hp >= int64_t(points::HP(p)) || points::LP(p) < lp) return false;
    if (take) {
        points::LoseSP(p, uint32_t(sp));
        points::so_LostHP(p, uint32_t(hp));
        points::LoseLP(p, lp);
    }
    return true;
}

// Returns the index to start the next chunk from; the list is finished when that reaches the
// count. Skipped entries advance the index without using up a record.
int CharaterSkillList::csl_FillSaveBuffer(uint8_t* buffer, int start, int mode, int maxRecords) {
    FUNCTION_TRACE("CharaterSkillList::csl_FillSaveBuffer");
    const int limit = std::clamp(maxRecords, 0, kChunk);
    const uint32_t now = ServerTick::Now();
    const uint32_t saveTime = uint32_t(CurrentServerTime());
    int written = 0, i = std::max(start, 0);
    for (; i < count_ && written < limit; ++i) {
        Entry& e = learned_[size_t(i)];
        uint32_t remain = 0;
        if (e.coolEnd > now) {
            remain = (e.coolEnd - now) / 10;
            e.changed = 1;
            if (remain > kLongCoolSeconds)
                g_Assert.ac_AssertFail("CharaterSkillList::csl_FillSaveBuffer : Too long cooltime ", 0);
        } else {
            // In mode 1 an entry with no running cool time is written only if marked, and writing
            // it clears the mark. A running one is written each time and marked again, so its end
            // gets saved as well.
            if (mode == 1 && e.changed == 0) continue;
            e.changed = 0;
        }
        uint8_t* r = buffer + kSaveRecordsAt + size_t(written) * kRecordSize;
        Put<uint32_t>(r, 0, saveTime);
        Put<uint16_t>(r, 4, e.id);
        Put<uint32_t>(r, 6, remain);
        Put<uint16_t>(r, 10, e.empower);
        Put<uint32_t>(r, 12, e.mastery);
        ++written;
    }
    Put<uint16_t>(buffer, kSaveCountAt, uint16_t(written));
    return i;
}

bool CharaterSkillList::csl_IsHidden(uint16_t id) {
    return std::find(std::begin(kHidden), std::end(kHidden), id) != std::end(kHidden);
}

int CharaterSkillList::csl_FillClientBuffer(uint8_t* buffer, int start, int* count) {
    FUNCTION_TRACE("CharaterSkillList::csl_FillSaveBuffer");
    const uint32_t now = ServerTick::Now();
    int written = 0, i = std::max(start, 0);
    for (; i < count_ && written < kChunk; ++i) {
        const Entry& e = learned_[size_t(i)];
        if (csl_IsHidden(e.id)) {
            // Lowers the caller's total for each hidden skill, so that it matches the records the
            // client really receives.
            if (count) --*count;
            continue;
        }
        // Whole seconds, rounded down: 45 ticks left are sent as 4.
        const uint32_t remain = e.coolEnd > now ? (e.coolEnd - now) / 10 : 0;
        if (remain > kLongCoolSeconds)
            g_Assert.ac_AssertFail("CharaterSkillList::csl_FillSaveBuffer : Too long cooltime ", int(remain));
        uint8_t* r = buffer + kClientRecordsAt + size_t(written) * kClientRecordSize;
        Put<uint16_t>(r, 0, e.id);
        Put<uint32_t>(r, 2, remain);
        Put<uint16_t>(r, 6, e.empower);
        Put<uint32_t>(r, 8, e.mastery);
        ++written;
    }
    Put<uint16_t>(buffer, kClientCountAt, uint16_t(written));
    return i;
}

CharaterSkillList::ToggleEntry* CharaterSkillList::csl_FindToggle(uint16_t id) {
    // A plain scan, because toggles_ stays in the order of arrival and is not sorted.
    for (ToggleEntry& t : toggles_)
        if (t.id == id) return &t;
    return nullptr;
}

void CharaterSkillList::csl_Toggle_Store(uint16_t id) {
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("CharacterSkillList::csl_Toggle_Store : INVALID Skill Data", id);
        return;
    }
    if (!skill->sdi_IsToggle()) return;
    uint8_t on = 0;
    // A toggle that is on stays on when its next step is learned: the new entry copies the flag of
    // the previous step.
    if (skill->PrevStep != nullptr)
        if (const ToggleEntry* prev = csl_FindToggle(skill->PrevStep->sdi_ID())) on = prev->on;
    toggles_.push_back({id, on});
}

void CharaterSkillList::csl_Toggle_AllOff() {
    // Clears only the flags in this list; the entries remain, so the skills can be switched on
    // again.
    for (ToggleEntry& t : toggles_) t.on = 0;
}
