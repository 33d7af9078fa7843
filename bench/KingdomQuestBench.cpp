// A kill's credit on a busy zone: 150 kingdom quests of 100 contributing
// players each; the kill on the last quest's map credits its last player
// (the quest found by handle, the player in its list, 22/34 built).
#include <benchmark/benchmark.h>

#include <cstring>

#include "script/KQContribute.h"
#include "script/KingdomQuest.h"
#include "script/ScriptServiceImpl.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelObject.h"

namespace {

void BM_KingdomQuestKillCredit150Quests(benchmark::State& state) {
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    KingdomQuest::kq_ResetAll();
    for (int q = 0; q < KingdomQuest::KingdomQuestContainer::kCapacity; ++q) {
        KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_Alloc();
        const int32_t handle = 5000 + q;
        std::memcpy(e->record + KingdomQuest::Record::kHandle, &handle, 4);
        KQContribute::g_KQContributeList.kqcl_NewKQ(handle);
        // The player's own number (0xFFFFFFFF without player state) comes last.
        for (uint32_t p = 0; p < 99; ++p)
            KQContribute::g_KQContributeList.kqcl_FindKQ(handle)->players.push_back({100000 + p, 1});
    }
    ObjectHandle handle = 0xFFFF;
    OrvelObjectClass::OrvelObject* killer = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::Player);
    if (killer == nullptr) {
        state.SkipWithError("no player object");
        return;
    }
    ScriptServiceImpl quests;
    const int32_t last = 5000 + KingdomQuest::KingdomQuestContainer::kCapacity - 1;
    for (auto _ : state) {
        int32_t value = 0;
        quests.kq_MobKillValue(last, &value);
        quests.kqcl_SendMobKill(last, *killer, value, 1);
    }
    benchmark::DoNotOptimize(KQContribute::g_KQContributeList.kqcl_Count());
    g_OrvelObjectManager.som_FreeObject(handle, 0, 0);
    KingdomQuest::kq_ResetAll();
}
BENCHMARK(BM_KingdomQuestKillCredit150Quests);

} // namespace
