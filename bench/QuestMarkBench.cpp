// The quest an NPC shows: every click walks the whole quest data (3,000
// quests) against the player's records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/CQuestParserScript.h"

namespace {

constexpr uint16_t kQuestMarkBenchNpc = 300;

// 3,000 quests; one in ten starts at the NPC, with level ranges and kinds
// that make ties; every tenth end targets it too.
const CQuestData& QuestMarkBenchData() {
    static CQuestData data;
    if (data.GetQuestCount() == 0) {
        std::vector<std::pair<uint16_t, CQuestData::Quest>> quests;
        for (int i = 1; i <= 3000; ++i) {
            CQuestData::Quest q;
            q.data.StartNPCCheck = 1;
            q.data.StartNPC = uint16_t(i % 10 == 0 ? kQuestMarkBenchNpc : 1000 + i % 50);
            q.data.StartLevelCheck = 1;
            q.data.StartLevelMin = uint8_t(i % 40);
            q.data.StartLevelMax = 150;
            q.data.Type = uint8_t(i % 11);
            q.data.Action[0] = {1, 0, uint16_t(i % 100 == 0 ? kQuestMarkBenchNpc : 2000), 0, 0, 0, 0};
            q.data.EndItem[0] = {1, 0, uint16_t(i), 1};
            quests.emplace_back(uint16_t(i), q);
        }
        const std::vector<uint8_t> bytes = CQuestData::BuildFile(quests);
        const std::string path = (std::filesystem::temp_directory_path() / "QuestMarkBench.orv").string();
        FILE* f = fopen(path.c_str(), "wb");
        if (f != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        data.Load(path.c_str(), 0);
        std::filesystem::remove(path);
    }
    return data;
}

class QuestMarkBenchPlayer : public CQuest {
public:
    uint8_t GetPlayerLevel() override { return 30; }
    uint16_t GetQuestPlayerItemLot(uint16_t) override { return 0; }
};

void BM_ChooseNPCMark3000Quests(benchmark::State& state) {
    QuestMarkBenchPlayer player;
    player.SetQuestData(&QuestMarkBenchData());
    player.Reserve(int32_t(QuestMarkBenchData().GetQuestCount()));
    // A seasoned player: 200 records, some in progress, some done.
    for (int i = 1; i <= 200; ++i) {
        QuestRecord r{};
        r.QuestID = uint16_t(i * 15);
        r.State = i % 3 == 0 ? QuestState::Doing : QuestState::Done;
        player.PutRecord(r);
    }
    for (auto _ : state) {
        CQuest::NPCMark mark;
        mark.NPC = kQuestMarkBenchNpc;
        benchmark::DoNotOptimize(player.ChooseNPCMark(mark));
        benchmark::DoNotOptimize(mark.Quest);
    }
}
BENCHMARK(BM_ChooseNPCMark3000Quests);

// Loading a dialog script: the whole text is checked before it runs.
void BM_QuestScriptLoad(benchmark::State& state) {
    std::string text = "; generated\n";
    for (int i = 0; i < 40; ++i)
        text += ":L" + std::to_string(i) + "\nSAY " + std::to_string(i) + " NPC 305\nIF VAR1 >= 3\nGOTO L0\n"
                "ADD VAR1 1\nDELETE_ITEM 500 ALL\n";
    CQuestParserScript script;
    for (auto _ : state) benchmark::DoNotOptimize(script.qps_Load(7, text.c_str()));
}
BENCHMARK(BM_QuestScriptLoad);

} // namespace
