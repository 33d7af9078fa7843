// Game events told to a player's quest records: kills, items, places,
// scenario events, race, class and the quest clocks. Each event changes the
// records in memory; the character save takes them to the database.
#include "foundation/CallTrace.h"
#include "platform/Clock.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"

// Recomputes the state after an event and turns the change into at most one hook. The caller
// passes the state it read before, because UpdateState overwrites it. Going from Doing to EndReady
// calls OnEndReady, while staying in Doing calls nothing.
void CQuest::Updated(int32_t i, uint8_t before, const QUEST_DATA& quest) {
    const uint8_t after = UpdateState(i);
    QuestRecord& r = *At(i);
    if (before == QuestState::Doing && after == QuestState::EndReady) OnEndReady(r, quest);
    if ((before == QuestState::Doing || before == QuestState::EndReady) && after == QuestState::Failed)
        OnFailed(r, quest);
    if (before == QuestState::EndReady && after == QuestState::Doing) OnEndLost(r, quest);
}

// Compares with "at least", so a player who jumps from level 9 to 12 still meets a quest that
// wants 10.
bool CQuest::CheckLevelUp(uint8_t level) {
    FUNCTION_TRACE("CQuest::CheckLevelUp");
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        const QuestRecord& r = *At(i);
        if (r.State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(r.QuestID);
        if (q == nullptr || q->EndLevelCheck != 1 || q->EndLevel > level) continue;
        NotifyLevel(r.QuestID, level, level, q->EndLevel);
        any = true;
    }
    return any;
}

// Looks at one quest, named by the caller, and not at the whole list.
bool CQuest::CheckMobKill(uint16_t mobID, uint16_t questID) {
    const int32_t i = FindIndex(questID);
    const QUEST_DATA* q = QuestOf(questID);
    if (i < 0 || q == nullptr || At(i)->State != QuestState::Doing) return false;
    bool moved = false;
    for (int k = 0; k < QUEST_DATA::kActionCount; ++k) {
        const QUEST_DATA::ActionEntry& a = q->Action[k];
        QuestRecord& r = *At(i);
        // A full goal is passed over, so GoalCount stops at a.Count. Two entries that name the
        // same mob both move on one kill.
        if (a.Use != 1 || a.Kind != 1 || a.TargetID != mobID || r.GoalCount[k] >= a.Count) continue;
        // Read again for each entry: if an earlier one already made the quest EndReady, that is
        // the state before, and OnEndReady is not called twice.
        const uint8_t before = r.State;
        ++r.GoalCount[k];
        NotifyMobKill(questID, mobID, r.GoalCount[k], a.Count);
        Updated(i, before, *q);
        moved = true;
    }
    return moved;
}

bool CQuest::CheckItemIncrease(uint16_t itemID, uint32_t quantity) {
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        if (At(i)->State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(At(i)->QuestID);
        if (q == nullptr) continue;
        for (const QUEST_DATA::EndItemEntry& e : q->EndItem) {
            if (e.Use != 1 || e.ItemID != itemID) continue;
            // Sent for every matching entry, whether or not the state is recomputed below.
            NotifyItemIncrease(q->ID, itemID, quantity, e.Quantity);
            // Here quantity is compared with what the entry wants: for 10 wanted, 7 or 10
            // recompute the state and 11 does not.
            if (quantity <= e.Quantity) {
                Updated(i, At(i)->State, *q);
                any = true;
            }
        }
    }
    return any;
}

bool CQuest::CheckItemDecrease(uint16_t itemID, uint32_t quantity) {
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        const uint8_t state = At(i)->State;
        // EndReady counts here too, since losing an item can take a quest back to Doing, which
        // Updated reports through OnEndLost.
        if (state != QuestState::Doing && state != QuestState::EndReady) continue;
        const QUEST_DATA* q = QuestOf(At(i)->QuestID);
        if (q == nullptr) continue;
        for (const QUEST_DATA::EndItemEntry& e : q->EndItem) {
            if (e.Use != 1 || e.ItemID != itemID) continue;
            NotifyItemDecrease(q->ID, itemID, quantity, e.Quantity);
            // Having exactly the wanted number is still enough: for 10 wanted, 10 left changes
            // nothing and 9 recomputes the state.
            if (quantity < e.Quantity) {
                Updated(i, At(i)->State, *q);
                any = true;
            }
        }
    }
    return any;
}

bool CQuest::CheckLocation() {
    uint16_t map = 0;
    int32_t x = 0, y = 0;
    // Asked once, before the loop, so all quests are judged by the same position. The base class
    // answers nothing, which leaves map 0 and the point 0, 0.
    GetPlayerCurrentLocation(map, x, y);
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        QuestRecord& r = *At(i);
        if (r.State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(r.QuestID);
        if (q == nullptr || q->EndLocationCheck != 1 || q->EndMap != map || (r.Flags & QuestState::kFlagPlace) != 0 ||
            !IsInRange(x, y, q->EndX, q->EndY, q->EndRange))
            continue;
        // The flag is set before Updated so that the new state can take it into account. It also
        // makes the place count once: the player may walk away again, and later calls skip this
        // record.
        r.Flags |= QuestState::kFlagPlace;
        NotifyLocation(r.QuestID, map, 1, q->EndMap);
        Updated(i, QuestState::Doing, *q);
        any = true;
    }
    return any;
}

bool CQuest::CheckScenarioDone(uint16_t scenarioID) {
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        QuestRecord& r = *At(i);
        if (r.State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(r.QuestID);
        if (q == nullptr || q->EndScenarioCheck != 1 || q->EndScenario != scenarioID ||
            (r.Flags & QuestState::kFlagScenario) != 0)
            continue;
        // Remembered in the record because the event itself is momentary; a repeat of the same
        // scenario is skipped until ClearRunFields drops the flag.
        r.Flags |= QuestState::kFlagScenario;
        NotifyScenario(r.QuestID, scenarioID, 1, q->EndScenario);
        Updated(i, QuestState::Doing, *q);
        any = true;
    }
    return any;
}

// Nothing is kept in the record for a race, so each call with the wanted race notifies again while
// the quest is still Doing.
bool CQuest::CheckRace(uint8_t race) {
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        if (At(i)->State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(At(i)->QuestID);
        if (q == nullptr || q->EndRaceCheck != 1 || q->EndRace != race) continue;
        NotifyRace(q->ID, race, race, q->EndRace);
        Updated(i, QuestState::Doing, *q);
        any = true;
    }
    return any;
}

// Works like CheckRace: the match is not stored, and the state is left to UpdateState.
bool CQuest::CheckClass(uint8_t cls) {
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        if (At(i)->State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(At(i)->QuestID);
        if (q == nullptr || q->EndClassCheck != 1 || q->EndClass != cls) continue;
        NotifyClass(q->ID, cls, cls, q->EndClass);
        Updated(i, QuestState::Doing, *q);
        any = true;
    }
    return any;
}

// Adds the seconds since the last call to each running quest with a time limit. Several calls
// within one second do nothing after the first, so it can be called as often as wished.
bool CQuest::CheckTime() {
    const uint32_t now = NowSecond();
    if (now == lastClockSecond_) return false;
    const bool back = now < lastClockSecond_;
    const uint32_t elapsed = now - lastClockSecond_;
    // Moved even when the clock went back, so counting goes on from the new time instead of
    // waiting for the old one to be reached again.
    lastClockSecond_ = now;
    // A wall clock set back counts no play time.
    if (back) return false;
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        QuestRecord& r = *At(i);
        if (r.State != QuestState::Doing) continue;
        const QUEST_DATA* q = QuestOf(r.QuestID);
        // A clock past its limit is left alone. With a limit of 60, a clock at 58 and 3 seconds
        // gone, it becomes 61, and the next call skips it; exactly 60 still counts on.
        if (q == nullptr || q->TimeLimitCheck != 1 || r.Clock > q->TimeLimit) continue;
        // The clock stops at its top: a wrap would make an expired quest endable again.
        const uint32_t sum = uint32_t(r.Clock) + elapsed;
        // The first test catches a sum that wrapped in 32 bits, the second one too large for the
        // 16-bit field: 65530 + 10 is held at 65535.
        r.Clock = uint16_t(sum < elapsed || sum > 0xFFFF ? 0xFFFF : sum);
        NotifyClock(r.QuestID, elapsed, r.Clock, q->TimeLimit);
        Updated(i, QuestState::Doing, *q);
        any = true;
    }
    return any;
}

// The arguments are the quest id, what the event was about, the value reached and the value
// wanted: the third of five kills of mob 12 arrives as 12, 3, 5. For NotifyClock the second
// argument is the seconds just added.
void CQuest::NotifyMobKill(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyLevel(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyItemIncrease(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyItemDecrease(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyLocation(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyScenario(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyRace(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyClass(uint16_t, uint32_t, uint32_t, uint32_t) {}
void CQuest::NotifyClock(uint16_t, uint32_t, uint32_t, uint32_t) {}
// Called by Updated once the new state is in the record. An override that removes records would
// shift the list under the loops above.
void CQuest::OnEndReady(QuestRecord&, const QUEST_DATA&) {}
void CQuest::OnFailed(QuestRecord&, const QUEST_DATA&) {}
void CQuest::OnEndLost(QuestRecord&, const QUEST_DATA&) {}
void CQuest::OnQuestDone(QuestRecord&, const QUEST_DATA&) {}
