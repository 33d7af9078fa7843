/*
 * Loads the attack sequences of monsters and decides which weapon a monster uses next. mas_Load
 * turns a monster's optional text document into an element, kept sorted by monster id. In play,
 * so_mob_SelectWeapon leaves a weapon index in the monster's spawn state, the sm_SkillExchange
 * functions may replace it, and sm_UseWeapon carries out what it finds there, so selection has to
 * come first. sm_AfterAttack then moves the step cursor or ends a reserved skill's hold. Weapon 0
 * is the normal swing and -1 means that none was chosen.
 */
#include "mob/MobAttackSequence.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/MonsterAttackRow.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelScript.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobAction.h"
#include "mob/MobBrain.h"
#include "mob/MobChat.h"
#include "mob/MobSpawn.h"
#include "mob/MobTargetSelector.h"
#include "server/StartupLoad.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"

MobAttackSequence g_MobAttackSequence;

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// The index name that follows the id in a MobInfo row.
constexpr size_t kMobInfoName = 2, kMobInfoNameWidth = 32;
// MobWeapon: the use rate (per mille).
constexpr size_t kUseRate = 71;

// A skill's index name to its number; "-" is the normal swing (-1); false
// for a name no skill has.
bool SkillNumber(const std::string& name, int16_t* out) {
    if (name == "-") {
        *out = -1;
        return true;
    }
    const int32_t v = SkillDataBoxNames::SkillNameTrie().bt_Find(name.c_str());
    if (v < 0) return false;
    *out = int16_t(SkillDataBoxNames::IDOf(v));
    return true;
}

// The record of the step's order number; -1 for none.
int64_t FindOrder(const ORTable& t, int order, int orderColumn) {
    // Compares the order value itself, so the rows may stand in any sequence in the file; of two
    // rows with the same number the first wins.
    for (uint32_t r = 0; r < t.records.size(); ++r) {
        int64_t v = 0;
        if (startup::TextNumber(t, r, orderColumn, &v) && v == order) return r;
    }
    return -1;
}

} // namespace

const char* MobAttackSequence::mas_LoadDocument(uint16_t mobId, OrvelScript& doc, const char* path) {
    auto e = std::make_unique<AttackElement4Mob>();
    e->mobId = mobId;
    const ORTable* seq = doc.ss_FindTable("AttSeq");
    if (seq != nullptr) {
        const int order = seq->FindColumn(Name5("Order")), attack = seq->FindColumn(Name5("Attack"));
        // Order numbers count from 0 and the first missing one ends the sequence: rows 0, 1 and 3
        // give two steps.
        for (int n = 0;; ++n) {
            const int64_t r = order < 0 ? -1 : FindOrder(*seq, n, order);
            if (r < 0) break;
            // The step count is 8 bits: a longer file would wrap it.
            if (e->steps.size() >= kMaxSteps) {
                g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : Too many step", path);
                return "MobAttackSequence::mas_Load";
            }
            const std::string text = startup::TextString(*seq, uint32_t(r), attack);
            if (text == "-") {
                e->steps.push_back(-1);
            } else if (!text.empty() && text[0] == '*') {
                // The command takes a step of its own, so the repeat begins one after it: at order
                // 2 the list holds two steps and repeatStart becomes 3.
                if (text.compare(1, std::string::npos, "RepeatStart") == 0)
                    e->repeatStart = uint8_t(e->steps.size() + 1);
                else
                    g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : Invalid Command", text.c_str());
                // Pushed for an unknown command as well, which keeps each step's index equal to
                // its order number. Reached in play, the step is a normal swing.
                e->steps.push_back(-1);
            } else {
                int16_t skill = -1;
                if (!SkillNumber(text, &skill)) {
                    g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : Null skill", text.c_str());
                    return "MagicContainer::mas_Load";
                }
                e->steps.push_back(skill);
            }
        }
    }
    if (const ORTable* change = doc.ss_FindTable("SkillChange")) {
        // Only text columns are collected, so the positions 0 to 3 below count those alone and a
        // numeric column between them shifts nothing. A missing column reads as an empty string.
        std::vector<int> texts;
        for (int c = 0; c < int(change->columns.size()); ++c)
            if (change->columns[size_t(c)]->ch_Kind() == kORString || change->columns[size_t(c)]->ch_Kind() == kORIndex)
                texts.push_back(c);
        for (uint32_t r = 0; r < change->records.size(); ++r) {
            auto col = [&](size_t k) {
                return k < texts.size() ? startup::TextString(*change, r, texts[k]) : std::string();
            };
            const std::string condition = col(0), parameter = col(1), first = col(2), second = col(3);
            SkillChange rec;
            ChangeList list;
            if (condition == "OutOfRange" || condition == "HPLow" || condition == "NextSkill" ||
                condition == "TargetState") {
                list = condition == "OutOfRange" ? OutOfRange
                       : condition == "HPLow"    ? HPLow
                       : condition == "NextSkill" ? NextSkill
                                                  : TargetState;
                if (!SkillNumber(first, &rec.from) || !SkillNumber(second, &rec.to)) {
                    // The first name is looked up again only to tell which of the two to log.
                    g_Assert.ac_AssertFail("MobAttackSequence::SkillChange::sc_Store : Null skill",
                                           (SkillNumber(first, &rec.from) ? second : first).c_str());
                    return "MobAttackSequence::mas_Load";
                }
                if (list == TargetState) {
                    if (parameter == "-") {
                        // Marks a record without a state; sm_SkillExchange_TargetState passes over
                        // it.
                        rec.value = 0xFFFF;
                    } else {
                        const int32_t a = AbnormalStateDictionary::AbStateNameTrie().bt_Find(parameter.c_str());
                        if (a < 0) {
                            g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : Invalid ABState", mobId);
                            return "MobAttackSequence::mas_Load";
                        }
                        rec.value = a;
                    }
                } else if (list != NextSkill) {
                    rec.value = std::atoi(parameter.c_str());
                }
            } else if (condition == "HPLow_ChangeOrder") {
                list = HPLowChangeOrder;
                rec.from = -1;
                // Here the third text is a step number, not a skill: sm_SkillExchange_HPLowOrder
                // compares it with the cursor.
                rec.extra = std::atoi(first.c_str());
                if (!SkillNumber(second, &rec.to)) {
                    g_Assert.ac_AssertFail("MobAttackSequence::SkillChange::sc_Store : Null skill", second.c_str());
                    return "MobAttackSequence::mas_Load";
                }
                rec.value = std::atoi(parameter.c_str());
            } else {
                g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : Invalid condition", condition.c_str());
                return "MobAttackSequence::mas_Load";
            }
            if (e->changes[list].size() >= kMaxChanges) {
                g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : ExchangeSkill too many", mobId);
                return "MobAttackSequence::mas_Load";
            }
            e->changes[list].push_back(rec);
        }
    }
    if (elements_.size() >= kMaxElements) {
        g_Assert.ac_AssertFail("MobAttackSequence::mas_Append : Too many element", int(elements_.size()));
        return "MagicContainer::mas_Append";
    }
    // The order by id is what the binary search in mas_Find relies on. Loading an id again
    // destroys its old element, so a pointer to that one must not be kept across it; an insert
    // moves only the owning pointers and leaves the other elements where they are.
    auto at = std::lower_bound(elements_.begin(), elements_.end(), mobId,
                               [](const std::unique_ptr<AttackElement4Mob>& a, uint16_t id) { return a->mobId < id; });
    if (at != elements_.end() && (*at)->mobId == mobId)
        *at = std::move(e);
    else
        elements_.insert(at, std::move(e));
    if (std::find(mobs_.begin(), mobs_.end(), mobId) == mobs_.end()) mobs_.push_back(mobId);
    return nullptr;
}

void MobAttackSequence::mas_Load() {
    FUNCTION_TRACE("MobAttackSequence::mas_Load");
    mas_Clear();
    const uint32_t count = g_MobDataBox.mdb_GetIDCount();
    for (uint32_t id = 0; id < count; ++id) {
        const MobDataBox::MobEntry* entry = g_MobDataBox[id];
        if (!entry || !entry->info) continue;
        DataBoxField::Name name(entry->info, kMobInfoName, kMobInfoNameWidth);
        std::string path = std::string("../9Data/Orvel/MobAttackSequence/") + static_cast<const char*>(name) + ".txt";
        // Opened once just to see whether the file exists: a monster without one is skipped, while
        // a file that exists but cannot be read goes to startup::Stop.
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) continue;
        fclose(f);
        OrvelScript doc;
        if (!doc.ss_ReadFile(path.c_str())) {
            g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : Option read error", path.c_str());
            startup::Stop("MobAttackSequence::mas_Load", doc.ss_ErrorMessage(), "MobAttackSequence::mas_Load");
        }
        if (const char* stop = mas_LoadDocument(uint16_t(id), doc, path.c_str()))
            startup::Stop("MobAttackSequence::mas_Load", path.c_str(), stop);
    }
}

const MobAttackSequence::AttackElement4Mob* MobAttackSequence::mas_Find(uint16_t mobId) const {
    auto at = std::lower_bound(elements_.begin(), elements_.end(), mobId,
                               [](const std::unique_ptr<AttackElement4Mob>& a, uint16_t id) { return a->mobId < id; });
    return at != elements_.end() && (*at)->mobId == mobId ? at->get() : nullptr;
}

namespace mob {

// Both ways of choosing a weapon draw through this pointer, so replacing it fixes their outcome.
uint32_t (*g_PerMilleDraw)() = [] { return g_RandomTable.rt_PerMille(); };

bool SPCovers(OrvelMob& mob, int16_t skill) {
    CombatService::SkillValues v;
    if (!CombatService::Get().sdb_SkillValues(uint16_t(skill), &v)) return false;
    // Negative SP counts as 0; cast straight to unsigned it would become a huge amount and cover
    // any cost.
    return uint32_t(mob.sm_GetSP() < 0 ? 0 : mob.sm_GetSP()) >= v.spCost;
}

namespace {

const MobDataBox::MobEntry* Entry(OrvelMob& mob) { return mob.sm_GetMobData(); }

// The skill of weapon i; -1 for the normal swing or none.
int16_t SkillOfWeapon(OrvelMob& mob, int32_t i) {
    const MobDataBox::MobEntry* e = Entry(mob);
    if (i <= 0 || e == nullptr || uint32_t(i) >= e->weaponCount) return -1;
    // Narrowed to signed 16 bits, so an index of 0xFFFF reads as -1, the same answer as for the
    // normal swing.
    return int16_t(e->weapons[i].skillIndex);
}

// Puts the record's replacement into the weapon slot. When the monster has no weapon with that
// skill, the slot keeps its earlier choice and the answer is false; a null message makes this
// silent. Neither SP nor cooldown is looked at here.
bool Exchange(OrvelMob& mob, const MobAttackSequence::SkillChange* rec, const char* message) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (rec == nullptr || st == nullptr) return false;
    if (rec->to == -1) {
        st->weapons.weapon = 0;
        return true;
    }
    const int32_t w = sm_WeaponOfSkill(mob, rec->to);
    if (w < 0) {
        if (message) g_Assert.ac_AssertFail(message, rec->from);
        return false;
    }
    st->weapons.weapon = w;
    return true;
}

// The first record, in load order, that starts from the current weapon's skill and passes the
// predicate. The weapon must therefore be selected before an exchange is tried; a normal swing
// matches the records written with "-".
template <class Pred>
const MobAttackSequence::SkillChange* FirstChange(OrvelMob& mob, MobAttackSequence::ChangeList list, Pred pred) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr || st->weapons.sequence == nullptr) return nullptr;
    const int16_t from = SkillOfWeapon(mob, st->weapons.weapon);
    for (const auto& rec : st->weapons.sequence->changes[list])
        if (rec.from == from && pred(rec)) return &rec;
    return nullptr;
}

} // namespace

bool HPBelow(OrvelMob& mob, int32_t perMille) {
    // The product is taken in 64 bits and the comparison is strict: with 50000 maximum HP and 300
    // per mille the limit is 15000, so 14999 is below and 15000 is not.
    return int64_t(mob.so_GetHP()) < int64_t(mob.so_GetMaxHP()) * perMille / 1000;
}

uint16_t sm_WeaponUseRate(OrvelMob& mob, uint32_t i) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    // The monster's own override goes before the data row; a weapon found in neither has rate 0.
    if (st != nullptr && i < st->weapons.useRateOverride.size()) return st->weapons.useRateOverride[i];
    const MobDataBox::MobEntry* e = Entry(mob);
    if (e != nullptr && i < e->weaponCount && e->weapons[i].weapon != nullptr)
        return DataBoxField::U16(e->weapons[i].weapon->raw, kUseRate);
    return 0;
}

int32_t sm_WeaponOfSkill(OrvelMob& mob, int32_t skill) {
    const MobDataBox::MobEntry* e = Entry(mob);
    if (e == nullptr || skill < 0) return -1;
    // Starts at 1 because weapon 0 is the normal swing, so an answer of 0 never occurs and callers
    // can test for a negative one. The first weapon with the skill wins.
    for (uint32_t i = 1; i < e->weaponCount; ++i)
        if (int16_t(e->weapons[i].skillIndex) == int16_t(skill)) return int32_t(i);
    return -1;
}

bool sm_SkillExchange_OutOfRange(OrvelMob& mob) {
    return Exchange(mob, FirstChange(mob, MobAttackSequence::OutOfRange, [](auto&) { return true; }),
                    "OrvelObjectClass::OrvelMob::sm_SkillExchange_OutOfRange : Changed skill not found");
}

bool sm_SkillExchange_HPLow(OrvelMob& mob) {
    return Exchange(mob, FirstChange(mob, MobAttackSequence::HPLow, [&](auto& r) { return HPBelow(mob, r.value); }),
                    "OrvelObjectClass::OrvelMob::sm_SkillExchange_HPLow : Changed skill not found");
}

bool sm_SkillExchange_TargetState(OrvelMob& mob, OrvelObject* target) {
    if (target == nullptr) return false;
    return Exchange(mob,
                    FirstChange(mob, MobAttackSequence::TargetState,
                                [&](auto& r) { return r.value != 0xFFFF && HasAbstate(*target, uint16_t(r.value)); }),
                    "OrvelObjectClass::OrvelMob::sm_SkillExchange_TargetState\t : Changed skill not found");
}

bool sm_SkillExchange_HPLowOrder(OrvelMob& mob) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr || st->weapons.sequence == nullptr) return false;
    // Tied to the step the cursor stands on, not to the current weapon's skill as the other
    // exchanges are. The first record that fits decides, even when its skill turns out to have no
    // weapon.
    for (const auto& rec : st->weapons.sequence->changes[MobAttackSequence::HPLowChangeOrder])
        if (rec.extra == st->weapons.cursor && HPBelow(mob, rec.value)) return Exchange(mob, &rec, nullptr);
    return false;
}

void sm_AttackSequenceStep(OrvelMob& mob) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr || st->weapons.sequence == nullptr) return;
    const uint32_t count = st->weapons.sequence->ae4m_StepCount();
    // Widened before the addition, so cursor 255 becomes 256 and is compared with the count
    // instead of wrapping to 0. With five steps and repeatStart 2 the cursor runs 0, 1, 2, 3, 4,
    // 2, 3, 4.
    uint32_t next = uint32_t(st->weapons.cursor) + 1;
    if (next >= count) next = st->weapons.sequence->repeatStart;
    st->weapons.cursor = uint8_t(next);
}

// Answers the chosen weapon index and stores it in the spawn state. With advance false a sequence
// neither spends nor makes a reservation, but the stored weapon is still overwritten and a random
// draw may still be used. The cursor itself moves only after the attack, in sm_AfterAttack.
int32_t so_mob_SelectWeapon(OrvelMob& mob, OrvelObject* target, bool advance) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    const MobDataBox::MobEntry* e = Entry(mob);
    if (st == nullptr) return -1;
    if (st->weapons.sequence != nullptr) {
        uint8_t copy = st->weapons.cursor;
        st->weapons.weapon = st->weapons.sequence->ae4m_NextSkill(mob, advance ? st->weapons.cursor : copy, advance);
        if (target != nullptr && st->weapons.weapon > 0) {
            const uint64_t reach = sm_AttackRange(mob, *target);
            // Squared form of a distance about 1.095 times the reach, without a root or fractions.
            // At reach 100 the limit is 120000: distance 109 gives 118810 and keeps the weapon,
            // 110 gives 121000 and tries the exchange. 64 bits keep the squares from overflowing.
            if (uint64_t(mob.so_DistanceSquare(target)) * 10 > reach * reach * 12) sm_SkillExchange_OutOfRange(mob);
        }
        return st->weapons.weapon;
    }
    st->weapons.weapon = -1;
    if (e == nullptr) return -1;
    const uint32_t now = ServerTick::Now();
    // Runs from the last weapon down, so later weapons get the first chance and the normal swing
    // the last. The swing must pass its cooldown and rate too, so the loop can end with -1.
    for (int32_t i = int32_t(e->weaponCount) - 1; i >= 0; --i) {
        if (e->weapons[i].weapon == nullptr) continue;
        const int16_t skill = SkillOfWeapon(mob, i);
        if (i > 0 && skill != -1 && !SPCovers(mob, skill)) continue;
        // The signed difference stays right when the tick counter wraps: ready at 0xFFFFFFFB and
        // now 5 gives 10, so the weapon is ready.
        if (size_t(i) < st->weaponCool.size() && int32_t(now - st->weaponCool[size_t(i)]) < 0) continue;
        // Tested last, so a weapon ruled out above uses up no draw. A rate of 300 accepts draws up
        // to 300.
        if (sm_WeaponUseRate(mob, uint32_t(i)) < g_PerMilleDraw()) continue;
        st->weapons.weapon = i;
        break;
    }
    return st->weapons.weapon;
}

// Carries out the weapon already stored in the spawn state; -1 or an index outside the monster's
// data does nothing and leaves the sequence where it is.
void sm_UseWeapon(OrvelMob& mob, OrvelObject* target) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    const MobDataBox::MobEntry* e = Entry(mob);
    if (st == nullptr || e == nullptr) return;
    const int32_t i = st->weapons.weapon;
    if (i < 0 || uint32_t(i) >= e->weaponCount) return;
    mob.sm_SetAIFlagBits(uint8_t(mob.sm_GetAIFlags() & ~0x02));
    combat::ObjectOps& combat = combat::ObjectOps::Of(mob);
    combat::AttackRow attackRow;
    combat.sm_SetAttackRow(mob, combat::MonsterAttackRow(*e, uint32_t(i), &attackRow) ? &attackRow : nullptr);
    if (i == 0) {
        if (target != nullptr) combat.smo_SwingStart(mob, *target);
        MobChat::g_MobChatManager.mcm_AttackChat(mob);
    } else {
        const int16_t skill = SkillOfWeapon(mob, i);
        CombatService::SkillValues v;
        const SkillDataIndex* row = skill < 0 ? nullptr : g_SkillDataBox.sdb_FindSkill(uint16_t(skill));
        if (row == nullptr || !CombatService::Get().sdb_SkillValues(uint16_t(skill), &v)) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMob::sm_UseWeapon : Null skill", i);
            return;
        }
        // Checked again although selection looks at SP, because an exchange can put in a skill
        // whose cost was not compared.
        if (uint32_t(mob.sm_GetSP() < 0 ? 0 : mob.sm_GetSP()) < v.spCost) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMob::sm_UseWeapon : Minus sp", i);
            return;
        }
        // A skill needs a target, and returning here skips the after-attack steps below, so the
        // sequence does not move on.
        if (target == nullptr) return;
        combat.smo_SkillBash_Casting(mob, row, target, target->so_GetLocation(), -1);
        mob.sm_SetSkillIndex(i);
        mob.so_mob_SetSkillCoolTime();
        // Copied after the cooldown call above, into the list so_mob_SelectWeapon reads; a weapon
        // beyond the list's size is not tracked there.
        if (size_t(i) < st->weaponCool.size()) st->weaponCool[size_t(i)] = mob.sm_GetSkillReadyTick(i);
    }
    ++g_AICounters().weaponsUsed;
    sm_AfterAttack(mob);
    abstate::ObjectOps::Of(mob).smo_AbstateAfterAttack(mob);
    abstate::ObjectOps::Of(mob).aeo_Attack(mob);
}

void sm_AfterAttack(OrvelMob& mob) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr) return;
    // A reserved skill comes between two steps and must not use one up. If step 2 reserves a
    // skill, the cursor goes to 3 after that attack; the reserved skill then sets the hold, which
    // is cleared here with the cursor still at 3, and step 3 follows.
    if (st->weapons.sequenceHold)
        st->weapons.sequenceHold = 0;
    else
        sm_AttackSequenceStep(mob);
}

} // namespace mob

// Answers a weapon index: a reserved skill first, else the cursor's step. A step that cannot be
// used now becomes the normal swing, 0, rather than being waited for. The cursor is only read.
// With useReserved false the reservation is left untouched, which is how so_mob_SelectWeapon looks
// ahead.
int32_t MobAttackSequence::AttackElement4Mob::ae4m_NextSkill(OrvelObject& object, uint8_t& cursor,
                                                             bool useReserved) const {
    auto* mob = CastToOrvelMob(&object);
    mob::MobSpawnState* st = mob::MobSpawnState::Of(object);
    if (mob == nullptr || st == nullptr || object.so_ObjectType() != ObjectKind::Mob) return -1;
    if (useReserved && st->reservedSkill != -1) {
        const int16_t skill = st->reservedSkill;
        // Cleared before the lookup, so a skill the monster lacks is logged once and not tried
        // again at each selection.
        st->reservedSkill = -1;
        const int32_t w = mob::sm_WeaponOfSkill(*mob, skill);
        if (w < 0) {
            g_Assert.ac_AssertFail("MobAttackSequence::AttackElement4Mob::ae4m_NextSkill : skill not found", skill);
            return 0;
        }
        st->weapons.sequenceHold = 1;
        return w;
    }
    // A cursor past the end, as with an empty sequence, counts as a normal swing step.
    const int16_t step = cursor < steps.size() ? steps[cursor] : -1;
    int32_t chosen = 0;
    if (step != -1) {
        const int32_t w = mob::sm_WeaponOfSkill(*mob, step);
        // The draw comes last and happens only when the weapon exists and the SP suffices.
        if (w > 0 && mob::SPCovers(*mob, step) && mob::sm_WeaponUseRate(*mob, uint32_t(w)) >= mob::g_PerMilleDraw())
            chosen = w;
    }
    if (useReserved) {
        const MobDataBox::MobEntry* e = mob->sm_GetMobData();
        const int16_t from = chosen == 0 ? (e && e->weaponCount > 0 ? int16_t(e->weapons[0].skillIndex) : -1)
                                         : int16_t(e->weapons[chosen].skillIndex);
        // Reserves the follow-up for the next selection. Records leading to the normal swing are
        // passed over because -1 stands for no reservation, and so are skills the monster has no
        // weapon for. The match uses this step's choice, before so_mob_SelectWeapon may exchange
        // the weapon for range.
        for (const SkillChange& rec : changes[NextSkill]) {
            if (rec.from != from || rec.to == -1 || mob::sm_WeaponOfSkill(*mob, rec.to) < 0) continue;
            st->reservedSkill = rec.to;
            break;
        }
    }
    return chosen;
}
