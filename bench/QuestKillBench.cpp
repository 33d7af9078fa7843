// A monster's death among a raid of 20 players, each with 40 quests in
// progress: every player's kill routine walks his records, their kill goals
// and reactions, and sends one notice.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "script/CQuestData.h"
#include "script/CQuestZone.h"
#include "server/ProtocolPacket.h"

namespace {

constexpr uint16_t kQuestKillBenchMob = 77;

// 400 quests; each has two kill goals (one of them the monster's in one of
// four) and a drop reaction of another monster.
const CQuestData& QuestKillBenchData() {
    static CQuestData data;
    if (data.GetQuestCount() == 0) {
        std::vector<std::pair<uint16_t, CQuestData::Quest>> quests;
        for (int i = 1; i <= 400; ++i) {
            CQuestData::Quest q;
            q.data.Action[0] = {1, 0, uint16_t(i % 4 == 0 ? kQuestKillBenchMob : 500 + i % 30), 1, 250, 0, 0};
            q.data.Action[1] = {1, 0, uint16_t(600 + i % 30), 1, 250, 0, 0};
            q.data.ThenCount = 1;
            q.data.Then[0].Use = 1;
            q.data.Then[0].MobID = uint16_t(700 + i % 30);
            q.data.Then[0].ThenType = QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM;
            q.start = q.doing = q.end = std::string("END\n") + '\0';
            quests.emplace_back(uint16_t(i), q);
        }
        const std::vector<uint8_t> bytes = CQuestData::BuildFile(quests);
        const std::string path = (std::filesystem::temp_directory_path() / "QuestKillBench.orv").string();
        if (FILE* f = fopen(path.c_str(), "wb")) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        data.Load(path.c_str(), 0);
        std::filesystem::remove(path);
    }
    return data;
}

// A player whose world answers at once: packets are counted, not sent.
class QuestKillBenchPlayer : public CQuestZone {
public:
    size_t sent = 0;

protected:
    bool HasPlayer() const override { return true; }
    void ToClient(ProtocolPacket&, bool) override { ++sent; }
    bool InRaid() override { return false; }
    bool SameSpecies(uint16_t, uint16_t, uint8_t) override { return false; }
    uint64_t ItemLotAll(uint16_t) override { return 0; }
    uint8_t RaceGenderByte() override { return 0; }
};

void BM_QuestKillAmong20Players40QuestsEach(benchmark::State& state) {
    std::vector<std::unique_ptr<QuestKillBenchPlayer>> players;
    for (int p = 0; p < 20; ++p) {
        auto player = std::make_unique<QuestKillBenchPlayer>();
        player->SetQuestData(&QuestKillBenchData());
        player->Reserve(400);
        for (int k = 0; k < 40; ++k) {
            QuestRecord r{};
            r.QuestID = uint16_t(1 + (p * 17 + k * 9) % 400);
            r.State = QuestState::Doing;
            player->PutRecord(r);
        }
        players.push_back(std::move(player));
    }
    for (auto _ : state) {
        for (auto& p : players) benchmark::DoNotOptimize(p->QuestPlayer_NPCMobKill(kQuestKillBenchMob, nullptr));
        // Goals stay below their count: every round counts again.
        state.PauseTiming();
        for (auto& p : players)
            for (int32_t i = 0; i < p->Count(); ++i) p->GetRecord(i)->GoalCount[0] = 0;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 20);
}
BENCHMARK(BM_QuestKillAmong20Players40QuestsEach);

} // namespace
