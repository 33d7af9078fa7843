// Kill credit (the side's kills, the event scripts' credit), the drop and
// scenario reactions to a kill, item lot changes and the quest clocks.
#include "script/CQuestZone.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "script/CQuestData.h"
#include "script/QuestDropHook.h"

namespace {

using QuestKillNotices = std::vector<std::pair<uint16_t, uint16_t>>;

// The caller works out the species answer beforehand, and an exact ID match is enough without it.
bool QuestKillSpeciesMatch(bool same, uint16_t target, uint16_t mobID) { return target == mobID || same; }

// The drop reaction's items go down as ground items owned by the player.
struct QuestZoneDropContext {
    CQuestZone* zone;
    OrvelObjectClass::OrvelObject* monster;
    bool (*drop)(CQuestZone&, uint16_t, OrvelObjectClass::OrvelObject*);
};

} // namespace

bool CQuestZone::CountKills(QuestRecord& record, const QUEST_DATA& quest, uint16_t mobID, bool raidRule,
                            QuestKillNotices& notices) {
    // Under the raid rule a raid quest counts only inside a raid and other quests only outside
    // one. The event scripts' credit passes false and skips this.
    if (raidRule && (quest.Type == QUEST_DATA::kTypeRaid) != InRaid()) return false;
    bool moved = false;
    for (int k = 0; k < QUEST_DATA::kActionCount; ++k) {
        const QUEST_DATA::ActionEntry& a = quest.Action[k];
        if (a.Use != 1 || a.Kind != 1) continue;
        if (!QuestKillSpeciesMatch(a.TargetID != mobID && SameSpecies(a.TargetID, mobID, a.SpeciesColumn), a.TargetID,
                                   mobID))
            continue;
        // The notice is added even when the goal is already full, while moved reports only a real
        // step. With a goal of 5 and a count of 5 the pair is listed, but the count stays 5.
        notices.emplace_back(a.TargetID, quest.ID);
        if (record.GoalCount[k] < a.Count) {
            ++record.GoalCount[k];
            moved = true;
        }
    }
    return moved;
}

// Credits one kill to the running quests and fires their reactions to it. Goals are counted first,
// then the reactions run, and each changed quest is updated once at the end.
bool CQuestZone::QuestPlayer_NPCMobKill(uint16_t mobID, OrvelObjectClass::OrvelObject* monster) {
    FUNCTION_TRACE("CQuestZone::QuestPlayer_NPCMobKill");
    if (!HasPlayer()) return false;
    QuestKillNotices notices;
    bool counted = false, anyChanged = false;
    for (int32_t i = 0; i < Count(); ++i) {
        QuestRecord* r = GetRecord(i);
        if (r->State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(r->QuestID);
        if (q == nullptr) continue;
        bool changed = CountKills(*r, *q, mobID, true, notices);
        // counted follows goal progress alone and decides whether the notices go out. changed also
        // covers drops and scenarios, which need an update but no kill notice.
        counted = counted || changed;
        // The raid rule is tested again because a false from CountKills may just mean that no goal
        // moved, and the reactions must still run then.
        if ((q->Type == QUEST_DATA::kTypeRaid) == InRaid()) {
            for (int k = 0; k < q->UsedThenCount(); ++k) {
                const QUEST_DATA::ThenEntry& then = q->Then[k];
                if (then.Use != 1) continue;
                if (!QuestKillSpeciesMatch(then.MobID != mobID && SameSpecies(then.MobID, mobID, then.SpeciesColumn),
                                           then.MobID, mobID))
                    continue;
                if (QuestActionMobKill(*r, *q, k, monster) == 1) changed = true;
            }
        }
        if (changed) {
            Updated(i, QuestState::Doing, *q);
            anyChanged = true;
        }
    }
    if (counted) Send_NC_QUEST_NOTIFY_MOB_KILL_CMD(notices);
    return anyChanged;
}

uint32_t CQuestZone::GetSuccessItemCount(const QUEST_DATA& quest, uint16_t itemID) {
    return QuestDropHook::GetSuccessItemCount(quest, itemID);
}

int CQuestZone::QuestActionMobKill(QuestRecord& record, const QUEST_DATA& quest, int then,
                                   OrvelObjectClass::OrvelObject* monster) {
    (void)record;
    if (then < 0 || then >= QUEST_DATA::kThenCount) return 0;
    const QUEST_DATA::ThenEntry& entry = quest.Then[then];
    switch (entry.ThenType) {
    case QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM: {
        // The context lives on this stack frame, so the hook may use the pointer only during the
        // call.
        QuestZoneDropContext context{this, monster,
                                     [](CQuestZone& z, uint16_t id, OrvelObjectClass::OrvelObject* m) {
                                         return z.DropQuestItem(id, m);
                                     }};
        return QuestDropHook::QuestActionDropItem(
            quest, entry, ItemLotAll(entry.ThenID),
            [](void* c, uint16_t id) {
                // The hook takes a plain function and an untyped pointer. A lambda without
                // captures fits that, and the zone and monster come back through the context.
                auto* ctx = static_cast<QuestZoneDropContext*>(c);
                return ctx->drop(*ctx->zone, id, ctx->monster);
            },
            &context);
    }
    // Reports 1 whether or not the packet could be sent, so the kill loop treats the quest as
    // changed.
    case QUEST_DATA::QUEST_ACTION_THEN_DO_SCENARIO: Send_NC_QUEST_SCENARIO_RUN_CMD(entry.ThenID); return 1;
    default: return 0;
    }
}

// Gives an event script's kill credit to a single quest. Unlike a real kill it ignores the raid
// rule, fires no reactions and also counts for a quest in the EndReady state.
int CQuestZone::QuestScriptMobKillOfQuest(uint16_t quest, uint16_t mobID) {
    if (!HasPlayer() || quest == 0xFFFF || g_MobDataBox[mobID] == nullptr) return 0;
    const int32_t i = FindIndex(quest);
    const QUEST_DATA* q = QuestOf(quest);
    if (i < 0 || q == nullptr) return 0;
    QuestRecord* r = GetRecord(i);
    // The state from before the count is kept because Updated is given it to work from.
    const uint8_t before = r->State;
    if (before != QuestState::Doing && before != QuestState::EndReady) return 0;
    QuestKillNotices notices;
    if (!CountKills(*r, *q, mobID, false, notices)) return 0;
    Updated(i, before, *q);
    Send_NC_QUEST_NOTIFY_MOB_KILL_CMD(notices);
    return 1;
}

// The same credit for every quest that is running or ready to end. The notices of all of them are
// collected and sent in one packet.
int CQuestZone::QuestScriptMobKill(uint16_t mobID) {
    if (!HasPlayer()) return 0;
    const MobDataBox::MobEntry* entry = g_MobDataBox[mobID];
    if (entry == nullptr) return 0;
    QuestKillNotices notices;
    bool counted = false;
    for (int32_t i = 0; i < Count(); ++i) {
        QuestRecord* r = GetRecord(i);
        const uint8_t before = r->State;
        if (before != QuestState::Doing && before != QuestState::EndReady) continue;
        const QUEST_DATA* q = QuestOf(r->QuestID);
        if (q == nullptr || !CountKills(*r, *q, mobID, false, notices)) continue;
        Updated(i, before, *q);
        counted = true;
    }
    if (counted) Send_NC_QUEST_NOTIFY_MOB_KILL_CMD(notices);
    return counted ? 1 : 0;
}

void CQuestZone::so_ply_ItemLotChange(uint16_t itemID, int64_t change) {
    if (change == 0 || !HasPlayer()) return;
    // Only the sign of the change is used. Both checks work from the lot the player holds at this
    // moment.
    const uint16_t held = GetQuestPlayerItemLot(itemID);
    if (change > 0) CheckItemIncrease(itemID, held);
    else CheckItemDecrease(itemID, held);
}

void CQuestZone::ClockMark() {
    // Worked out afresh on each call, so the flag falls by itself once the last timed quest has
    // left the Doing state.
    timedWork_ = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const QuestRecord* r = GetRecord(i);
        if (r->State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(r->QuestID);
        if (q != nullptr && q->TimeLimitCheck == 1) {
            timedWork_ = true;
            return;
        }
    }
}

// The result tells the caller whether any running quest still has a time limit. The mark is
// renewed first, so CheckTime never runs on an outdated flag.
bool CQuestZone::Routine() {
    ClockMark();
    if (timedWork_) CheckTime();
    return timedWork_;
}

void CQuestZone::ClockWorkCheck() {
    // Must be read before ClockMark overwrites the flag. Only the change from untimed to timed
    // restarts the clock; a second timed quest leaves the running second alone.
    const bool wasTimed = timedWork_;
    ClockMark();
    if (!timedWork_ || wasTimed) return;
    // The clock did not run while nothing was timed: that idle time is
    // nobody's play time.
    ResetClockSecond();
    RaiseClockWork();
}

void CQuestZone::OnEndReady(QuestRecord& record, const QUEST_DATA& quest) { (void)record, (void)quest; }
void CQuestZone::OnFailed(QuestRecord& record, const QUEST_DATA& quest) { (void)record, (void)quest; }

int CQuestZone::IsQuestDropItem(uint16_t itemID) const {
    // Without loaded quest data no item counts as a quest drop.
    return m_pQuestData != nullptr ? QuestDropHook::IsQuestDropItem(*this, *m_pQuestData, itemID) : 0;
}
