/*
 * Loads per-skill and per-abstate extras from five script tables and applies some of them around a
 * skill hit. Load resolves names to numeric IDs, merges rows into records kept sorted by ID, and
 * stops at the first fatal row with its message. Lookups then use binary search over those sorted
 * lists, so Load comes before them. mdt_ArgumentLoad alters a hit while it is being prepared, and
 * mdt_PostSkillBlast acts after it; both reach other subsystems through g_ExtrasHooks, whose unset
 * members are skipped or given a default.
 */
#include "combat/skill/SkillExtras.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "abstate/AbstateService.h"
#include "combat/DamageArgument.h"
#include "combat/SkillDataIndex.h"
#include "foundation/RandomTable.h"
#include "world/OrvelObject.h"
#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelScript.h"

namespace skill_extras {

// Load clears and refills these tables in place, so a reference or pointer taken from a lookup
// must not be kept across a Load.
Tables g_SkillExtras;
Hooks g_ExtrasHooks;

namespace {

// The field's size bounds the scan, so text that fills the whole field without a terminating zero
// is still read correctly.
std::string Text(const ORField& f) {
    const char* p = reinterpret_cast<const char*>(f.bytes);
    return std::string(p, strnlen(p, size_t(f.header->ch_Size())));
}

// Bytes and words are read as unsigned and double words as signed. Any other kind is parsed as
// decimal text, where a word such as "-" gives 0. The copies through memcpy avoid reading at an
// unaligned address.
int64_t Number(const ORField& f) {
    switch (f.f_Kind()) {
    case kORByte: return f.bytes[0];
    case kORWord: {
        uint16_t v;
        std::memcpy(&v, f.bytes, 2);
        return v;
    }
    case kORDwrd: {
        int32_t v;
        std::memcpy(&v, f.bytes, 4);
        return v;
    }
    default: return std::strtoll(Text(f).c_str(), nullptr, 10);
    }
}

// The rows of a table with at least columns fields whose first and last
// fields agree; answers the failing row's check text when one does not.
template <class Row>
const char* EachRow(const OrvelScript& doc, const char* table, int columns, const char* checksum, Row row) {
    const ORTable* t = doc.ss_FindTable(table);
    if (t == nullptr || int(t->columns.size()) < columns) return nullptr;
    for (uint32_t r = 0; r < t->records.size(); ++r) {
        if (t->records[r].fieldCount < columns) continue;
        const ORField first = t->Field(r, 0), last = t->Field(r, columns - 1);
        if (Number(first) != Number(last)) {
            g_Assert.ac_AssertFail(checksum, int(Number(last)));
            return checksum;
        }
        if (const char* stop = row(*t, r)) return stop;
    }
    return nullptr;
}

// The index value found by name carries both a kind and an ID. An unknown name and a name of
// another kind both answer -1, so callers need just one test for a negative value.
int32_t ActiveSkill(const std::string& name) {
    const int32_t v = SkillDataBoxNames::FindField(name.c_str());
    return v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kActive ? SkillDataBoxNames::IDOf(v) : -1;
}

} // namespace

void Tables::Clear() {
    skills_.clear();
    abstates_.clear();
    expand_.clear();
}

// An ID already present gets its existing record back, which is how the summon, strip and
// polymorph tables add to one record for the same skill. The limit therefore counts distinct
// skills, not rows. When the list is full the answer is null and stop holds the reason.
SkillRecord* Tables::SkillAlloc(uint16_t id, const char** stop) {
    for (SkillRecord& r : skills_)
        if (r.id == id) return &r;
    if (int(skills_.size()) >= kMaxSkills) {
        g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBufferAlloc : Too many Data", int(id));
        *stop = "MiscDataTable::mdt_SkillBufferAlloc : Too many Data";
        return nullptr;
    }
    SkillRecord r;
    r.id = id;
    skills_.push_back(r);
    std::sort(skills_.begin(), skills_.end(), [](const SkillRecord& a, const SkillRecord& b) { return a.id < b.id; });
    // The sort has moved the records, so the new one is searched for again. The pointer holds only
    // until the next allocation, which may move or reallocate the list.
    for (SkillRecord& s : skills_)
        if (s.id == id) return &s;
    return nullptr;
}

// Works like SkillAlloc: a repeated abstate shares one record, and the list is sorted again after
// each insertion because GetAbstate searches it by halves.
AbstateRecord* Tables::AbstateAlloc(uint16_t id, const char** stop) {
    for (AbstateRecord& r : abstates_)
        if (r.id == id) return &r;
    if (int(abstates_.size()) >= kMaxAbstates) {
        g_Assert.ac_AssertFail("MiscDataTable::mdt_AbStateBufferAlloc : Too many Data", int(id));
        *stop = "MiscDataTable::mdt_AbStateBufferAlloc : Too many Data";
        return nullptr;
    }
    AbstateRecord r;
    r.id = id;
    abstates_.push_back(r);
    std::sort(abstates_.begin(), abstates_.end(),
              [](const AbstateRecord& a, const AbstateRecord& b) { return a.id < b.id; });
    for (AbstateRecord& s : abstates_)
        if (s.id == id) return &s;
    return nullptr;
}

// An unknown ID answers the default record rather than null. Its fields mean no summon, no
// polymorph and no strip, so callers can read it without a check.
const SkillRecord& Tables::GetSkill(uint16_t id) const {
    auto it = std::lower_bound(skills_.begin(), skills_.end(), id,
                               [](const SkillRecord& r, uint16_t v) { return r.id < v; });
    return it != skills_.end() && it->id == id ? *it : defaultSkill_;
}

const AbstateRecord& Tables::GetAbstate(uint16_t id) const {
    auto it = std::lower_bound(abstates_.begin(), abstates_.end(), id,
                               [](const AbstateRecord& r, uint16_t v) { return r.id < v; });
    return it != abstates_.end() && it->id == id ? *it : defaultAbstate_;
}

// lower_bound lands on the first of several entries for a skill. The list is sorted only at the
// end of Load, so this search depends on a load that ran through.
const ExpandEntry* Tables::FindExpand(uint16_t skill) const {
    auto it = std::lower_bound(expand_.begin(), expand_.end(), skill,
                               [](const ExpandEntry& e, uint16_t v) { return e.skill < v; });
    return it != expand_.end() && it->skill == skill ? &*it : nullptr;
}

const char* Tables::Load(const OrvelScript& doc) {
    Clear();
    // Shared by the row callbacks: the helpers put their message here before answering null or
    // false, and the callback then returns it to EachRow.
    const char* stop = nullptr;
    auto skillOf = [&](const ORTable& t, uint32_t r, const char* loader) -> SkillRecord* {
        const std::string name = Text(t.Field(r, 1));
        const int32_t id = ActiveSkill(name);
        if (id < 0) {
            g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBufferAlloc : Imvalid skill name", name.c_str());
            stop = "MiscDataTable::mdt_SkillBufferAlloc : Imvalid skill name";
            (void)loader;
            return nullptr;
        }
        return SkillAlloc(uint16_t(id), &stop);
    };

    // SkillBreedMob: the summon columns of the skill's record.
    const char* s = EachRow(doc, "SkillBreedMob", 19, "MiscDataTable::mdt_SkillBreedMob : SkillBreedMob : Checksum",
                            [&](const ORTable& t, uint32_t r) -> const char* {
        const std::string mobName = Text(t.Field(r, 2));
        const uint16_t mob = g_MobDataBox.mdb_IndexFromName(mobName.c_str());
        // The monster is checked before the skill's record is allocated, so a row with a bad
        // monster name leaves no record behind.
        if (mob == MobDataBox::kNoMob) {
            g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBreedMob : Imvalid mob name", mobName.c_str());
            return "MiscDataTable::mdt_SkillBreedMob : Imvalid mob name";
        }
        SkillRecord* rec = skillOf(t, r, "SkillBreedMob");
        if (rec == nullptr) return stop;
        // A word that is none of its values stops the start with its line.
        auto word = [&](int column, std::initializer_list<const char*> values, const char* line, int32_t* out) {
            const std::string w = Text(t.Field(r, column));
            int32_t k = 0;
            for (const char* v : values) {
                if (w == v) {
                    *out = k;
                    return true;
                }
                ++k;
            }
            g_Assert.ac_AssertFail(line, w.c_str());
            stop = line;
            return false;
        };
        rec->summonMob = mob;
        rec->summonCount = uint8_t(Number(t.Field(r, 3)));
        if (!word(4, {"Root", "Chase", "Rampage", "Roam"}, "MiscDataTable::mdt_SkillBreedMob : AI type wrong", &rec->ai) ||
            !word(5, {"Caster", "Target"}, "MiscDataTable::mdt_SkillBreedMob : RegenLoc wrong", &rec->place))
            return stop;
        rec->distance = uint16_t(Number(t.Field(r, 6)));
        if (!word(7, {"-", "Straight", "Random"}, "MiscDataTable::mdt_SkillBreedMob : MultiTarget", &rec->shot))
            return stop;
        rec->keptValue = int32_t(Number(t.Field(r, 8)));
        const std::string state = Text(t.Field(r, 9));
        // Set back first because a second row for the same skill reuses the record and must not
        // keep the earlier row's state. An index at or above kNoAbstate is refused, since that
        // value is the mark for no state.
        rec->summonAbstate = kNoAbstate;
        if (state != "-") {
            const int32_t index = abstate::service().asd_FindIndex(state.c_str());
            if (index < 0 || index >= kNoAbstate) {
                g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBreedMob : Invalid abstate", state.c_str());
                return "MiscDataTable::mdt_SkillBreedMob : Invalid abstate";
            }
            rec->summonAbstate = uint16_t(index);
        }
        if (!word(10, {"-", "Enemy", "Target", "Always", "CasterTarget", "TargetAll"},
                  "MiscDataTable::mdt_SkillBreedMob : Triggerobject", &rec->trigger))
            return stop;
        rec->explosionRange = int32_t(Number(t.Field(r, 11)));
        rec->explosionIntervalMs = int32_t(Number(t.Field(r, 12)));
        rec->explosions = uint16_t(Number(t.Field(r, 13)));
        const std::string blast = Text(t.Field(r, 14));
        // 0xFFFF stays as the mark for no explosion skill when the column holds "-". Any other
        // text has to name an active skill.
        rec->explosionSkill = 0xFFFF;
        if (blast != "-") {
            const int32_t id = ActiveSkill(blast);
            if (id < 0) {
                g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBreedMob : ExplosionSkill wrong", blast.c_str());
                return "MiscDataTable::mdt_SkillBreedMob : ExplosionSkill wrong";
            }
            rec->explosionSkill = uint16_t(id);
        }
        if (!word(15, {"-", "MyLoc", "MyObj", "TargetLoc", "TargetObj"}, "MiscDataTable::mdt_SkillBreedMob : Triggerobject",
                  &rec->explosionPlace))
            return stop;
        // Unlike the word columns, any text other than "Dead" is taken as 0 without a message.
        rec->dead = Text(t.Field(r, 16)) == "Dead" ? 1 : 0;
        if (!word(17, {"-", "Multi"}, "MiscDataTable::mdt_SkillBreedMob : MultiTarget", &rec->multi)) return stop;
        return nullptr;
    });
    if (s != nullptr) return s;

    // AbStateReset: the equipment words (its flags are read by abstate_reset).
    s = EachRow(doc, "AbStateReset", 9, "MiscDataTable::mdt_AbStateReset : Checksum error",
                            [&](const ORTable& t, uint32_t r) -> const char* {
        const std::string name = Text(t.Field(r, 1));
        const int32_t index = abstate::service().asd_FindIndex(name.c_str());
        if (index < 0) {
            g_Assert.ac_AssertFail("MiscDataTable::mdt_AbStateBufferAlloc : Imvalid skill name", name.c_str());
            return "MiscDataTable::mdt_AbStateBufferAlloc : Imvalid skill name";
        }
        AbstateRecord* rec = AbstateAlloc(uint16_t(index), &stop);
        if (rec == nullptr) return stop;
        // Columns 2 to 5 map to bits 1, 2, 4 and 8. Nonzero values in columns 2 and 4 give 1 | 4 =
        // 5. Bits are only added here, so several rows for one abstate combine.
        for (int k = 0; k < 4; ++k)
            if (Number(t.Field(r, 2 + k)) != 0) rec->resetBits = uint8_t(rec->resetBits | 1u << k);
        const std::string where = Text(t.Field(r, 6)), what = Text(t.Field(r, 7));
        // An unknown place or class word is reported but does not stop the load, and the field
        // keeps the value it had.
        if (where == "LeftHand") rec->equipWhere = 1;
        else if (where == "-") rec->equipWhere = 0;
        else g_Assert.ac_AssertFail("MiscDataTable::mdt_AbStateReset : EquipWhere", where.c_str());
        if (what == "Shield") rec->equipClass = 1;
        else if (what == "-") rec->equipClass = 0;
        else g_Assert.ac_AssertFail("MiscDataTable::mdt_AbStateReset : EquipClass", what.c_str());
        // The left hand is accepted only together with the shield class, whereas a shield without
        // a place passes.
        if (rec->equipWhere == 1 && rec->equipClass != 1) {
            g_Assert.ac_AssertFail("MiscDataTable::mdt_AbStateReset : Invalis match", name.c_str());
            return "MiscDataTable::mdt_AbStateReset : Invalis match";
        }
        return nullptr;
    });
    if (s != nullptr) return s;

    s = EachRow(doc, "Neutralization", 7, "MiscDataTable::mdt_Neutralization : Checksum error",
                [&](const ORTable& t, uint32_t r) -> const char* {
        SkillRecord* rec = skillOf(t, r, "Neutralization");
        if (rec == nullptr) return stop;
        rec->strip = 1;
        // Columns 2 to 5 fill the chances of slots 12, 10, 7 and 19 in that order. The other slots
        // keep a chance of 0.
        static constexpr int kSlotsNamed[4] = {12, 10, 7, 19};
        for (int k = 0; k < 4; ++k) rec->stripChance[kSlotsNamed[k]] = uint16_t(Number(t.Field(r, 2 + k)));
        return nullptr;
    });
    if (s != nullptr) return s;

    s = EachRow(doc, "Polymorph", 6, "MiscDataTable::mdt_Polymorph : Checksum error",
                [&](const ORTable& t, uint32_t r) -> const char* {
        SkillRecord* rec = skillOf(t, r, "Polymorph");
        if (rec == nullptr) return stop;
        rec->polymorphMob = g_MobDataBox.mdb_IndexFromName(Text(t.Field(r, 2)).c_str());
        // Two yes/no columns packed into one byte: column 3 sets bit 1 and column 4 sets bit 2, so
        // both together give 3.
        rec->polymorphFlags = uint8_t((Number(t.Field(r, 3)) != 0 ? 1 : 0) | (Number(t.Field(r, 4)) != 0 ? 2 : 0));
        return nullptr;
    });
    if (s != nullptr) return s;

    defaultAbstate_ = AbstateRecord{};
    s = EachRow(doc, "ExpandSkill", 7, "MiscDataTable::mdt_StateCondition : Checksum error",
                [&](const ORTable& t, uint32_t r) -> const char* {
        const std::string name = Text(t.Field(r, 1)), condition = Text(t.Field(r, 2));
        ExpandEntry e;
        if (condition == "Stun") e.condition = 1;
        else if (condition == "Slow") e.condition = 2;
        else if (condition == "ACMRMinus") e.condition = 3;
        else {
            g_Assert.ac_AssertFail("MiscDataTable::mdt_StateCondition : Invalid Condition", condition.c_str());
            return "MiscDataTable::mdt_StateCondition : Invalid Condition";
        }
        e.damageRate = uint16_t(Number(t.Field(r, 3)));
        const int32_t index = abstate::service().asd_FindIndex(Text(t.Field(r, 4)).c_str());
        // An unknown state name does not stop the load here. The entry then keeps its damage rate
        // and critical bonus and sets no state on the target.
        e.abstate = index >= 0 && index < kNoAbstate ? uint16_t(index) : kNoAbstate;
        e.criticalBonus = uint16_t(Number(t.Field(r, 5)));
        std::vector<int32_t> ids;
        if (const int32_t id = ActiveSkill(name); id >= 0) {
            ids.push_back(id);
        } else {
            // When no active skill has the exact name, it is taken as the stem of a numbered
            // family and tried with 01 to 99 appended, so "Name" reaches "Name01" and "Name12".
            // All the numbers are tried, so a gap does not end the family. If nothing matches, the
            // row adds no entry.
            for (int step = 1; step <= 99; ++step) {
                char text[48];
                std::snprintf(text, sizeof text, "%s%02d", name.c_str(), step);
                if (const int32_t sid = ActiveSkill(text); sid >= 0) ids.push_back(sid);
            }
        }
        for (int32_t id : ids) {
            // The limit counts entries after a family is spread out, so a single row can use up to
            // 99 of the 100 places.
            if (int(expand_.size()) >= kMaxExpand) {
                g_Assert.ac_AssertFail("MiscDataTable::mdt_StateConditionStore : Too many data", int(id));
                return "MiscDataTable::mdt_StateConditionStore : Too many data";
            }
            e.skill = uint16_t(id);
            expand_.push_back(e);
        }
        return nullptr;
    });
    if (s != nullptr) return s;
    // The stable sort keeps entries of the same skill in file order, which is what makes
    // FindExpand answer the first row written for it.
    std::stable_sort(expand_.begin(), expand_.end(),
                     [](const ExpandEntry& a, const ExpandEntry& b) { return a.skill < b.skill; });
    return nullptr;
}

// The polymorph depends on the caster alone and comes before the target checks, so a blast without
// a target still triggers it. The strip goes on only for a player target and a skill with a strip
// row.
void mdt_PostSkillBlast(OrvelObjectClass::OrvelObject& caster, OrvelObjectClass::OrvelObject* target, uint16_t skill) {
    const SkillRecord& r = g_SkillExtras.GetSkill(skill);
    if (r.polymorphMob != 0xFFFF && caster.so_ObjectType() == ObjectKind::Player && g_ExtrasHooks.polymorph != nullptr)
        g_ExtrasHooks.polymorph(caster, &r);
    if (r.strip == 0 || target == nullptr || target->so_ObjectType() != ObjectKind::Player) return;
    // The rate is asked once and applies to all slots. Without the hook it is 1000, which leaves
    // the chances unchanged.
    const int32_t rate = g_ExtrasHooks.stripRate != nullptr ? g_ExtrasHooks.stripRate(caster) : 1000;
    for (int slot = 0; slot < kSlots; ++slot) {
        const uint32_t roll = g_ExtrasHooks.stripRoll != nullptr ? g_ExtrasHooks.stripRoll() : g_RandomTable.rt_PerMille();
        // Every slot gets its own roll, so one hit can strip several. With a chance of 300 and a
        // rate of 1050 the bound is 300 + 1050 - 1000 = 350, so rolls 0 to 349 succeed.
        if (StripSucceeds(roll, r.stripChance[slot], rate) && g_ExtrasHooks.stripSlot != nullptr)
            g_ExtrasHooks.stripSlot(*target, slot);
    }
}

// Only the skill's first expand entry is consulted, so for a skill with several rows the file
// order decides which condition counts. If the target is not in that condition, or the hook is
// unset, the argument stays untouched.
void mdt_ArgumentLoad(DamageArgument& d) {
    if (d.Attacker == nullptr || d.Target == nullptr || d.Skill == nullptr || d.Skill->SkillInfo == nullptr) return;
    const ExpandEntry* e = g_SkillExtras.FindExpand(d.Skill->sdi_ID());
    if (e == nullptr || g_ExtrasHooks.stateAttribute == nullptr || !g_ExtrasHooks.stateAttribute(*d.Target, e->condition))
        return;
    d.DamageRate = e->damageRate;
    d.CriticalBonus = e->criticalBonus;
    // The rate and bonus are already in place here; an entry without a state ends at this point,
    // after changing only the numbers of the hit.
    if (e->abstate >= kNoAbstate) return;
    // Set with the bit, the holder told and the set broadcast.
    abstate::ObjectOps::Of(*d.Target).so_AbnormalState_SetDefault(*d.Target, d.Attacker, e->abstate, 1, true);
}

} // namespace skill_extras
