// Skill blasts on the busy map (bench/BusyMapScene.h, a crowded town of 300
// players and 2,000 monsters): one sbec_Routine with hundreds of
// reservations pending, ten of them applied a round, each an area blast of
// enemies around its point; one area search that stops at its 200 candidates;
// and one blast over 64 targets (records, HP changes, the 9/82 around).
// The sample world's skill table is loaded beside the busy map's world.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "bench/BusyMapScene.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/SkillBlast.h"
#include "combat/skill/SkillDamage.h"
#include "foundation/ServerTick.h"
#include "tools/worldgen/SkillTables.h"
#include "world/BmpDataBox.h"

namespace {

void LoadSkills() {
    static bool loaded = false;
    if (loaded) return;
    std::error_code ec;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path(ec) / ("zone_skillblast." + std::to_string(::getpid()));
    worldgen::GenOptions options;
    options.out = root / "world";
    if (!worldgen::GenerateWorld(options)) busymap::Fail("the world is not made");
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(worldgen::ServerFolder(options), ec);
    AbnormalStateDictionary::SubAbState::sas_Load();
    AbnormalStateDictionary::AbState::as_Load();
    if (const auto* bmp = g_BmpDataBox.bdb_TryReadData(); bmp != nullptr) busymap::Fail("the bitmaps do not load");
    if (const char* fault = g_SkillDataBox.sdb_TryLoad(); fault != nullptr) busymap::Fail(fault);
    std::filesystem::current_path(start);
    std::filesystem::remove_all(root, ec);
    loaded = true;
}

// One crowd for both benchmarks: building and leaving a busy map costs more
// than what is measured.
busymap::Scene& SkillBlastCrowd() {
    static busymap::Scene* scene = nullptr;
    if (scene != nullptr) return *scene;
    busymap::Options o;
    o.players = 300;
    o.monsters = 2000;
    o.townSide = 2000;
    o.crowdMonsters = true;
    o.quiet = true;
    scene = new busymap::Scene(o);
    return *scene;
}

std::vector<OrvelObjectClass::OrvelPlayer*> Casters(const busymap::Scene& scene) {
    std::vector<OrvelObjectClass::OrvelPlayer*> out;
    for (const auto& c : scene.Clients())
        if (c.player != nullptr && c.player->so_IsMarked()) out.push_back(c.player);
    return out;
}

void BM_SkillBlastRoutine(benchmark::State& state) {
    busymap::Scene& scene = SkillBlastCrowd();
    LoadSkills();
    const SkillDataIndex* circle = g_SkillDataBox.sdb_FindSkill(worldgen::skills::kFireCircle);
    if (circle == nullptr) busymap::Fail("no area skill");
    std::vector<OrvelObjectClass::OrvelPlayer*> casters = Casters(scene);
    auto& list = skillblast::g_SkillBlastContainer;
    list.sbec_Clear();
    const int pending = int(state.range(0));
    // Every reservation is due (the sample's blast delay is 0): a round
    // applies ten and the pause stores ten again.
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Round the casters so no one's share fills.
        while (int(list.sbec_Size()) < pending) {
            OrvelObjectClass::OrvelPlayer* c = casters[next++ % casters.size()];
            const LocationRecord at{c->so_GetLocationX(), c->so_GetLocationY()};
            if (list.sbec_Store(list.sbec_NextSerial(), circle, *c, nullptr, &at, -1, 0xFFFF, nullptr, 1) == 0)
                busymap::Fail("a reservation refused");
        }
        skillblast::g_SkillDamageSender.sds_Initialize();
        state.ResumeTiming();
        list.sbec_Routine();
    }
    list.sbec_Clear();
    state.counters["pending"] = double(pending);
}
BENCHMARK(BM_SkillBlastRoutine)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_SkillAreaSearch200(benchmark::State& state) {
    busymap::Scene& scene = SkillBlastCrowd();
    std::vector<OrvelObjectClass::OrvelPlayer*> casters = Casters(scene);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        OrvelObjectClass::OrvelPlayer* c = casters[i++ % casters.size()];
        std::vector<skillblast::Candidate> candidates = skillblast::ScanTargets(
            *c, skillblast::TargetKind::Every, *c->so_GetLocation(), 1500, 0, nullptr);
        found += candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.counters["candidates"] = double(found) / double(std::max<size_t>(i, 1));
}
BENCHMARK(BM_SkillAreaSearch200)->Unit(benchmark::kMicrosecond);

// One blast's effect on 64 targets: each through smo_SkillBlast (a landed
// hit of 1, so the crowd lives), then the 9/82 with the 64 records.
void BM_LocationBlast64(benchmark::State& state) {
    busymap::Scene& scene = SkillBlastCrowd();
    LoadSkills();
    const SkillDataIndex* circle = g_SkillDataBox.sdb_FindSkill(worldgen::skills::kFireCircle);
    if (circle == nullptr) busymap::Fail("no area skill");
    std::vector<OrvelObjectClass::OrvelPlayer*> casters = Casters(scene);
    size_t i = 0, records = 0;
    skillblast::BlastEntry e;
    for (auto _ : state) {
        state.PauseTiming();
        OrvelObjectClass::OrvelPlayer* c = casters[i++ % casters.size()];
        std::vector<skillblast::Candidate> found = skillblast::ScanTargets(
            *c, skillblast::TargetKind::Enemy, *c->so_GetLocation(), 1500, 0, nullptr);
        if (found.size() > skillblast::SkillResultBuffer::kSize) found.resize(skillblast::SkillResultBuffer::kSize);
        for (const skillblast::Candidate& t : found) t.object->so_SetHP(int32_t(t.object->so_GetMaxHP()));
        skillblast::g_SkillDamageSender.sds_Initialize();
        skillblast::g_SkillResultBuffer.Reset();
        e.serial = uint16_t(i & 0x7FFF);
        state.ResumeTiming();
        for (const skillblast::Candidate& t : found) skillblast::smo_SkillBlast(*c, circle, *t.object, 0, 1, &e, 1, 1000);
        skillblast::g_SkillDamageSender.sds_Finish(e, c);
        records += skillblast::g_SkillDamageSender.records.size();
    }
    state.counters["records"] = double(records) / double(std::max<size_t>(i, 1));
}
BENCHMARK(BM_LocationBlast64)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
