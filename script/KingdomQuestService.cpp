// The script service's kingdom-quest answers to what lower subsystems ask.
#include "player/PlayerService.h"
#include "script/KQContribute.h"
#include "script/KingdomQuestPlayerOps.h"
#include "script/KingdomQuest.h"
#include "script/ScriptServiceImpl.h"
#include "world/OrvelPlayer.h"

int ScriptServiceImpl::kqc_StartFlag(int32_t handle) {
    const KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(handle);
    // The -1 keeps an unknown handle apart from a made quest whose flag is still 0.
    return e != nullptr ? e->started : -1;
}

// The value is the record's quest id. On false it is left unwritten, so the caller must check the
// answer first.
bool ScriptServiceImpl::kq_MobKillValue(int32_t handle, int32_t* value) {
    const KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(handle);
    if (e == nullptr) return false;
    *value = e->kqe_QuestId();
    return true;
}

void ScriptServiceImpl::kqcl_SendMobKill(int32_t handle, OrvelObjectClass::OrvelObject& killer, int32_t value,
                                         int count) {
    // A negative count would turn huge in the unsigned cast below: -1 would become 4294967295.
    // Zero passes. The value keeps its low 16 bits only.
    if (count < 0) return;
    KQContribute::g_KQContributeList.kqcl_SendMobKill(handle, killer, uint16_t(value), uint32_t(count));
}

void ScriptServiceImpl::kqcl_Clear(uint32_t questKey) {
    KQContribute::g_KQContributeList.kqpl_EndOfKQ(int32_t(questKey));
}

bool ScriptServiceImpl::kqe_ReviveNumber(int32_t handle, int32_t* allowance, bool* stay) {
    const KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(handle);
    // For an unknown handle neither the allowance nor the stay flag is written.
    if (e == nullptr) return false;
    *allowance = e->kqe_ReviveNumber(stay);
    return true;
}

bool ScriptServiceImpl::kqe_TeamRevivePoint(int32_t handle, int team, int32_t* x, int32_t* y) {
    const KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(handle);
    // False means either no such quest or no entry point for that team; for an unknown handle x
    // and y stay untouched.
    return e != nullptr && e->kqe_EntryPoint(team, x, y);
}

void ScriptServiceImpl::sp_EscapeFromEmptyKQ(OrvelObjectClass::OrvelPlayer& player) {
    KingdomQuest::sp_EscapeFromEmptyKQ(player);
}

void ScriptServiceImpl::kqcl_LoginMobKill(OrvelObjectClass::OrvelObject& player, int32_t handle) {
    const KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(handle);
    if (e == nullptr) return;
    // Takes the same path as a kill but with a count of 0, and with the quest id that
    // kq_MobKillValue hands out.
    KQContribute::g_KQContributeList.kqcl_SendMobKill(handle, player, e->kqe_QuestId(), 0);
}

// ---- the player's entry ----


namespace KingdomQuest {

namespace {
// Goes from the player's map to its quest, then by character number to the entry. Null when the
// map has no quest or the player is not listed. The pointer leads into the quest's own array, so
// it should not be kept beyond the entry's life.
KQPlayerInform* KqOwnEntry(const OrvelObjectClass::OrvelObject& self) {
    KQElement* e = sp_MyKQElement(self);
    return e != nullptr ? e->players.kqpil_Find(player::ObjectOps::Of(self).sp_GetCharNo(self)) : nullptr;
}
} // namespace

BattleStatRecord* KQPlayerOps::kqpil_BattleStat(OrvelObjectClass::OrvelObject& self) {
    KQPlayerInform* e = KqOwnEntry(self);
    // Hands out the live record, not a copy, so what the caller writes lands in the quest's entry.
    return e != nullptr ? &e->stat : nullptr;
}

void KQPlayerOps::kqpil_KnockDownPlus(OrvelObjectClass::OrvelObject& self) {
    sp_KQElementFunction(self, &KQPlayerInfoList::kqpil_KnockDownPlus);
}

uint32_t KQPlayerOps::kqpil_KnockDownCount(const OrvelObjectClass::OrvelObject& self) {
    // The list's functions share one signed return type; the cast turns the count back to
    // unsigned.
    return uint32_t(sp_KQElementFunction(self, &KQPlayerInfoList::kqpil_KnockDownGet));
}

void KQPlayerOps::kqpil_KnockDownMinus(OrvelObjectClass::OrvelObject& self) {
    sp_KQElementFunction(self, &KQPlayerInfoList::kqpi_KnockDownMinus);
}

int KQPlayerOps::kqpil_Team(const OrvelObjectClass::OrvelObject& self) {
    const KQPlayerInform* e = KqOwnEntry(self);
    // Answers the entry's side, not its member flag. Side 0 is a real side, hence -1 for a player
    // without an entry.
    return e != nullptr ? e->side : -1;
}

} // namespace KingdomQuest
