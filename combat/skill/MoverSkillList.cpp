/*
 * Keeps the cool-time end of each skill a mount brings with it. msl_Store must run first, because
 * the other methods log and do nothing for an ID it did not enter. Times arrive in milliseconds
 * and are kept as absolute ticks, ten to the second.
 */
#include "combat/skill/MoverSkillList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "mob/MobTableRows.h"

MoverSkillList::Entry* MoverSkillList::Find(uint16_t id) {
    for (Entry& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}
const MoverSkillList::Entry* MoverSkillList::Find(uint16_t id) const {
    return const_cast<MoverSkillList*>(this)->Find(id);
}

void MoverSkillList::msl_Store(const std::vector<const MoverUseSkill*>& rows) {
    FUNCTION_TRACE("MoverSkillList::msl_Store");
    entries_.clear();
    for (const MoverUseSkill* row : rows) {
        if (row == nullptr) continue;
        const char* p = reinterpret_cast<const char*>(row->raw + kSkillName);
        // The name field may fill its whole width with no terminator, so the length is bounded
        // before the copy.
        const std::string name(p, strnlen(p, SkillDataBoxNames::kNameWidth));
        const SkillDataIndex* skill = g_SkillDataBox.GetSkillIndexByName(name.c_str());
        if (skill == nullptr) {
            g_Assert.ac_AssertFail("MoverSkillList::msl_Store : Skill data null", name.c_str());
            continue;
        }
        if (skill->SkillInfo == nullptr) {
            g_Assert.ac_AssertFail("MoverSkillList::msl_Store : ActiveSkillInfo data null", name.c_str());
            continue;
        }
        // An end of 0 makes the skill usable at once. Storing again therefore also forgets all
        // running cool times.
        entries_.push_back({skill->sdi_ID(), 0});
    }
}

void MoverSkillList::msl_SetCoolTime(uint16_t id, uint32_t coolMs, int32_t group, uint32_t groupMs) {
    Entry* e = Find(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("MoverSkillList::msl_SetCoolTime : Did not learn skills", int(id));
        return;
    }
    const uint32_t now = ServerTick::Now();
    // Ends three ticks before the full time: 5000 ms set at tick 1000 gives 50 + 1000 - 3 = 1047.
    // The product is taken in 64 bits because ten times a long cool time would overflow 32.
    e->coolEnd = uint32_t(uint64_t(coolMs) * 10 / 1000) + now - 3;
    const uint32_t groupEnd = now + uint32_t(uint64_t(groupMs) * 10 / 1000) - 3;
    for (Entry& mate : entries_) {
        const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(mate.id);
        if (skill == nullptr) {
            g_Assert.ac_AssertFail("MoverSkillList::msl_SetCoolTime : Skill data null", int(mate.id));
            continue;
        }
        if (skill->SkillInfo == nullptr) {
            g_Assert.ac_AssertFail("MoverSkillList::msl_SetCoolTime : ActiveSkillInfo data null", int(mate.id));
            continue;
        }
        // The later end wins, so a short group delay never cuts a longer cool time already
        // running. The skill just used is in this walk too and takes the group's end if that is
        // later than its own.
        if (skill->sdi_DlyGroupNum() == group) mate.coolEnd = std::max(mate.coolEnd, groupEnd);
    }
}

bool MoverSkillList::msl_UpdateCoolTime(uint16_t id, uint32_t tick) {
    Entry* e = Find(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("MoverSkillList::msl_UpdateCoolTime : Did not learn skills", int(id));
        return false;
    }
    // Only ever moves an end earlier. A tick at or past the present end changes nothing and
    // answers false.
    if (tick >= e->coolEnd) return false;
    e->coolEnd = tick;
    return true;
}

bool MoverSkillList::msl_CoolTimeCheck(uint16_t id) const {
    const Entry* e = Find(id);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("MoverSkillList::msl_CoolTimeCheck : Did not learn skills", int(id));
        // An unknown skill answers false, the same as one still cooling.
        return false;
    }
    return ServerTick::Now() >= e->coolEnd;
}
