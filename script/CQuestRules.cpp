// The rules of a player's quest records read against the quest data: where
// the player stands with a quest, whether he may start or end it, and which
// quest an NPC shows.
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/Clock.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"

namespace {

// Calendar fields are taken in the local time zone. False means the time could not be broken down,
// and the quest then counts as outside its period.
bool QuestRulesLocal(time_t t, struct tm* out) { return localtime_r(&t, out) != nullptr; }

// The period of a quest: 0 years, 1 months, 2 days of the month, 3 the
// whole time; another kind does not limit.
bool QuestRulesInPeriod(const QUEST_DATA& q) {
    const time_t now = platform::NowSeconds();
    if (q.PeriodKind == 3) return int64_t(now) >= q.PeriodBegin && int64_t(now) <= q.PeriodEnd;
    if (q.PeriodKind > 2) return true;
    struct tm n {}, b {}, e {};
    if (!QuestRulesLocal(now, &n) || !QuestRulesLocal(time_t(q.PeriodBegin), &b) ||
        !QuestRulesLocal(time_t(q.PeriodEnd), &e))
        return false;
    // One calendar field alone is compared, both ends included. With a month period from June (5)
    // to August (7), July (6) passes in whatever year it falls.
    switch (q.PeriodKind) {
    case 0: return n.tm_year >= b.tm_year && n.tm_year <= e.tm_year;
    case 1: return n.tm_mon >= b.tm_mon && n.tm_mon <= e.tm_mon;
    default: return n.tm_mday >= b.tm_mday && n.tm_mday <= e.tm_mday;
    }
}

// The two flags choose which action kinds count: NPCRelation asks for both at first, then for kind
// 3 alone while the quest is being done.
bool QuestRulesTargets(const QUEST_DATA& q, uint16_t npc, bool kind0, bool kind3) {
    for (const QUEST_DATA::ActionEntry& a : q.Action)
        if (a.Use != 0 && a.TargetID == npc && ((kind0 && a.Kind == 0) || (kind3 && a.Kind == 3))) return true;
    return false;
}

bool QuestRulesIsStartNPC(const QUEST_DATA& q, uint16_t npc) { return q.StartNPCCheck != 0 && q.StartNPC == npc; }

} // namespace

// Compares range with the whole-number square root of the summed axis differences, not with a
// straight-line distance. Differences of 60 and 44 sum to 104, whose root is 10: range 10 accepts,
// 9 does not.
bool CQuest::IsInRange(int32_t x, int32_t y, int32_t X, int32_t Y, int32_t range) {
    // The sum in 64 bits: two far-apart points do not wrap into a near one.
    const uint64_t d = uint64_t(std::llabs(int64_t(x) - X)) + uint64_t(std::llabs(int64_t(y) - Y));
    uint64_t root = uint64_t(std::sqrt(double(d)));
    while (root * root > d) --root;
    while ((root + 1) * (root + 1) <= d) ++root;
    return uint64_t(uint32_t(range)) >= root;
}

bool CQuest::IsResetPassed(const QuestRecord& record) const {
    const QUEST_DATA* q = QuestOf(record.QuestID);
    if (q == nullptr || q->Type != QUEST_DATA::kTypeReset || q->ResetKind < 1 || q->ResetKind > kResetTimes) return false;
    // Higher kinds use lower indexes: kind 1 reads entry kResetTimes - 1 and kind kResetTimes
    // reads entry 0. A quest ended exactly at the reset time has not passed it.
    return record.EndTime < int64_t(ResetTime[kResetTimes - q->ResetKind]);
}

bool CQuest::IsVisible(const QUEST_DATA& q) {
    if (q.StartLevelCheck != 0) {
        const uint8_t level = GetPlayerLevel();
        // The window opens five levels early, which is what lets QuestSituation answer Soon. With
        // a minimum of 20 the quest is visible from level 15, while CanStart waits for 20.
        if (uint8_t(level + 5) < q.StartLevelMin || level > q.StartLevelMax) return false;
    }
    if (q.StartItemCheck != 0 && GetQuestPlayerItemLot(q.StartItem) < q.StartItemLot) return false;
    if (q.StartLocationCheck != 0) {
        uint16_t map = 0;
        int32_t x = 0, y = 0;
        GetPlayerCurrentLocation(map, x, y);
        if (map != q.StartMap || !IsInRange(x, y, q.StartX, q.StartY, q.StartRange)) return false;
    }
    if (q.PrevQuestCheck != 0) {
        const QuestRecord* prev = FindRecord(q.PrevQuest);
        if (prev == nullptr) return false;
        if (prev->State == QuestState::Done) {
            // A finished earlier quest stops counting once its reset time has passed. A Repeatable
            // one still counts, and the other states do not.
            if (IsResetPassed(*prev)) return false;
        } else if (prev->State != QuestState::Repeatable) {
            return false;
        }
    }
    if (q.StartRaceCheck != 0 && GetPlayerRace() != q.StartRace) return false;
    if (q.StartClassCheck != 0 && GetPlayerClass() != q.StartClass) return false;
    if (q.StartGenderCheck != 0 && GetPlayerGender() != q.StartGender) return false;
    if (q.PeriodCheck != 0 && !QuestRulesInPeriod(q)) return false;
    return true;
}

bool CQuest::CanStart(const QUEST_DATA& q) {
    if (!IsVisible(q)) return false;
    if (q.StartLevelCheck == 0) return true;
    const uint8_t level = GetPlayerLevel();
    return level >= q.StartLevelMin && level <= q.StartLevelMax;
}

bool CQuest::CanStartByID(uint16_t questID) {
    const QUEST_DATA* q = QuestOf(questID);
    return q != nullptr && CanStart(*q);
}

bool CQuest::CanEnd(const QuestRecord& r) {
    const QUEST_DATA* found = QuestOf(r.QuestID);
    if (found == nullptr) return false;
    const QUEST_DATA& q = *found;
    if (q.EndLevelCheck != 0 && GetPlayerLevel() < q.EndLevel) return false;
    for (int i = 0; i < QUEST_DATA::kActionCount; ++i) {
        const QUEST_DATA::ActionEntry& a = q.Action[i];
        // GoalCount runs parallel to Action, so both use the index i. Kind 0 is not counted here;
        // EndNPC takes the quest's end NPC from it.
        if (a.Use != 0 && a.Kind >= 1 && a.Kind <= 3 && r.GoalCount[i] < a.Count) return false;
    }
    for (const QUEST_DATA::EndItemEntry& e : q.EndItem)
        if (e.Use != 0 && (IsItemMissing(e.ItemID) || GetQuestPlayerItemLot(e.ItemID) < e.Quantity)) return false;
    if (q.EndLocationCheck != 0) {
        uint16_t map = 0;
        int32_t x = 0, y = 0;
        GetPlayerCurrentLocation(map, x, y);
        if (map != q.EndMap || !IsInRange(x, y, q.EndX, q.EndY, q.EndRange)) return false;
    }
    if (q.EndScenarioCheck != 0 && (r.Flags & QuestState::kFlagScenario) == 0) return false;
    if (q.EndRaceCheck != 0 && GetPlayerRace() != q.EndRace) return false;
    if (q.EndClassCheck != 0 && GetPlayerClass() != q.EndClass) return false;
    // Reaching the limit is already too late: with a limit of 600, a Clock of 599 passes and 600
    // fails.
    if (q.TimeLimitCheck != 0 && r.Clock >= q.TimeLimit) return false;
    return true;
}

// Works out the present state from the stored one and the player's condition, without writing to
// the record; UpdateState does the storing. Failed and Aborted are handed back unchanged.
uint8_t CQuest::QuestSituation(const QUEST_DATA& q) {
    if (const QuestRecord* r = FindRecord(q.ID)) {
        switch (r->State) {
        case QuestState::Done:
            return IsResetPassed(*r) && CanStart(q) ? QuestState::CanStart : QuestState::Done;
        case QuestState::Soon:
            return CanStart(q) ? QuestState::CanStart : IsVisible(q) ? QuestState::Soon : QuestState::None;
        case QuestState::Repeatable: return CanStart(q) ? QuestState::Repeatable : QuestState::None;
        case QuestState::CanStart: return CanStart(q) ? QuestState::CanStart : QuestState::None;
        case QuestState::Doing:
        // Both states are decided afresh, so a quest falls back from EndReady to Doing when, say,
        // a needed item is gone.
        case QuestState::EndReady: return CanEnd(*r) ? QuestState::EndReady : QuestState::Doing;
        case QuestState::Read: return CanStart(q) ? QuestState::Read : QuestState::None;
        default: return r->State;
        }
    }
    if (!IsVisible(q)) return QuestState::None;
    if (q.StartLevelCheck == 0) return QuestState::CanStart;
    const uint8_t level = GetPlayerLevel();
    // IsVisible has already ruled out a level above the maximum, so Soon here means too low: level
    // 17 for a minimum of 20.
    return level >= q.StartLevelMin && level <= q.StartLevelMax ? QuestState::CanStart : QuestState::Soon;
}

uint8_t CQuest::QuestSituationByID(uint16_t questID) {
    const QUEST_DATA* q = QuestOf(questID);
    return q ? QuestSituation(*q) : QuestState::None;
}

uint8_t CQuest::UpdateState(int32_t index) {
    QuestRecord* r = GetRecord(index);
    if (r == nullptr) return QuestState::None;
    const QUEST_DATA* q = QuestOf(r->QuestID);
    r->State = q ? QuestSituation(*q) : QuestState::None;
    return r->State;
}

uint16_t CQuest::EndNPC(const QUEST_DATA& q) {
    for (const QUEST_DATA::ActionEntry& a : q.Action)
        if (a.Use != 0 && a.Kind == 0) return a.TargetID;
    return 0xFFFF;
}

uint16_t CQuest::StartNPCOf(uint16_t questID) const {
    const QUEST_DATA* q = QuestOf(questID);
    return q != nullptr && q->StartNPCCheck != 0 ? q->StartNPC : 0xFFFF;
}

// The caller sets mark.NPC first. Quest is filled in even when the answer is None, so the return
// value or Situation must be checked; Level is then left untouched.
uint8_t CQuest::NPCRelation(NPCMark& mark, const QUEST_DATA& q) {
    mark.Quest = &q;
    mark.Situation = QuestState::None;
    const uint16_t npc = mark.NPC;
    const bool isStart = QuestRulesIsStartNPC(q, npc);
    if (!isStart && !QuestRulesTargets(q, npc, true, true)) return QuestState::None;
    uint8_t s = QuestSituation(q);
    switch (s) {
    case QuestState::None:
    case QuestState::Aborted:
    case QuestState::Done:
    case QuestState::Soon: return QuestState::None;
    case QuestState::Repeatable:
    case QuestState::CanStart:
    case QuestState::Failed:
    case QuestState::Read:
        if (!isStart) return QuestState::None;
        break;
    case QuestState::Doing:
        // While the quest is being done, the start NPC and kind 3 targets show it; an NPC named by
        // kind 0 alone shows nothing yet.
        if (!isStart && !QuestRulesTargets(q, npc, false, true)) return QuestState::None;
        break;
    case QuestState::EndReady:
        // Away from the end NPC, the start NPC still shows the quest as Doing, and other targets
        // show nothing.
        if (EndNPC(q) != npc) {
            if (!isStart) return QuestState::None;
            s = QuestState::Doing;
        }
        break;
    default: break;
    }
    mark.Situation = s;
    mark.Level = q.StartLevelMin;
    return s;
}

// Makes one pass over the quest data and keeps the best candidate so far; a smaller Priority
// number is better. Ties go through start level, quest type, three flags and at last the type's
// own priority. With no candidate, mark ends with a null Quest, None and -1.
uint8_t CQuest::ChooseNPCMark(NPCMark& mark) {
    const QUEST_DATA* best = nullptr;
    uint8_t bestSituation = QuestState::None;
    int32_t bestLevel = -1;
    const uint32_t n = m_pQuestData ? m_pQuestData->GetQuestCount() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const QUEST_DATA& q = *m_pQuestData->GetQuestByIndex(i);
        NPCMark probe;
        probe.NPC = mark.NPC;
        const uint8_t c = NPCRelation(probe, q);
        if (c == QuestState::None) continue;
        // The tie-breaks below read through best, so it must be set before them.
        if (best == nullptr) best = &q;
        const uint32_t pc = Priority(c), pb = Priority(bestSituation);
        if (pc < pb) {
            best = &q;
            bestSituation = c;
            bestLevel = q.StartLevelCheck != 0 ? int32_t(q.StartLevelMin) : -1;
            continue;
        }
        if (pc > pb) continue;
        if (q.StartLevelCheck == 0) {
            bestLevel = -1;
            continue;
        }
        const int32_t level = q.StartLevelMin;
        // With bestLevel 10, a quest of level 30 takes over and one of level 5 is passed by; equal
        // levels go on to the tests below.
        if (level != bestLevel) {
            if (level > bestLevel) {
                best = &q;
                bestLevel = level;
            }
            continue;
        }
        const bool candFirst = q.Type == QUEST_DATA::kTypeMarkFirst, bestFirst = best->Type == QUEST_DATA::kTypeMarkFirst;
        if (candFirst || bestFirst) {
            if (candFirst && !bestFirst) best = &q;
            continue;
        }
        // The first flag that either quest has decides. {0,1,0} against {0,0,1} is settled by the
        // start item, and the repeat flag is not looked at. When both have the deciding flag, the
        // held quest stays.
        const uint8_t cand[3] = {q.PrevQuestCheck, q.StartItemCheck, q.IsRepeat};
        const uint8_t held[3] = {best->PrevQuestCheck, best->StartItemCheck, best->IsRepeat};
        bool decided = false;
        for (int f = 0; f < 3 && !decided; ++f) {
            if (cand[f] == 0 && held[f] == 0) continue;
            decided = true;
            if (cand[f] != 0 && held[f] == 0) best = &q;
        }
        // Strictly less, so when the priorities are equal the quest found earlier stays.
        if (!decided && Priority(21u + q.Type) < Priority(21u + best->Type)) best = &q;
    }
    mark.Quest = best;
    mark.Situation = bestSituation;
    mark.Level = bestLevel;
    return bestSituation;
}

// The player as the quest engine sees him: nothing here.
void CQuest::GetPlayerCurrentLocation(uint16_t& map, int32_t& x, int32_t& y) { (void)map, (void)x, (void)y; }
uint8_t CQuest::GetPlayerLevel() { return 0; }
uint16_t CQuest::GetQuestPlayerItemLot(uint16_t itemID) { return (void)itemID, 0; }
uint8_t CQuest::GetPlayerRace() { return 0; }
uint8_t CQuest::GetPlayerClass() { return 0; }
uint8_t CQuest::GetPlayerGender() { return 0; }
uint32_t CQuest::GetQuestPlayerEmptyInventory() { return 0; }
// False leaves the decision in CanEnd to the item count.
bool CQuest::IsItemMissing(uint16_t itemID) { return (void)itemID, false; }
