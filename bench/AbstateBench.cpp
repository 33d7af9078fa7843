// The held states: one main-loop pass of every monster's states, and the cost
// of a set and a refresh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/ServerTick.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"

namespace {

using namespace AbnormalStateContainer;

uint32_t g_tick = 1000;

void Name(char (&field)[kAbStateNameWidth], const char* text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field);
}

// A tick state (index 1, every second), two plain states and one for the
// set and refresh, all kept for an hour.
struct Tables {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zone_abstate_bench";
    std::string root = (dir / "").string();
    Tables() {
        std::filesystem::create_directories(dir);
        auto sub = [](const char* name, uint32_t type, std::initializer_list<SubAbStateArgumentField> args) {
            SubAbStateInfo r{};
            Name(r.InxName, name);
            r.Strength = SubAbStateInfo::kEveryStrength;
            r.Type = type;
            r.KeepTime = 3600000;
            int i = 0;
            for (auto a : args) r.Argument[i++] = a;
            return r;
        };
        auto state = [](uint16_t id, const char* name, uint32_t index, const char* subName) {
            AbnormalStateInfo r{};
            r.ID = id;
            Name(r.InxName, name);
            r.AbStateIndex = index;
            Name(r.SubAbState, subName);
            Name(r.MainStateInx, "-");
            return r;
        };
        BinaryTableWriter subs = BinaryTableWriter::For<SubAbStateInfo>();
        for (const auto& r : {sub("Tick", 0, {{26, 1000}}), sub("PlainA", 38, {}), sub("PlainB", 38, {})})
            subs.btw_AddRow(r);
        subs.btw_Write(root + SubAbStateInfo::kFile);
        BinaryTableWriter states = BinaryTableWriter::For<AbnormalStateInfo>();
        for (const auto& r : {state(1, "Ticking", 1, "Tick"), state(2, "PlainA", 30, "PlainA"),
                              state(3, "PlainB", 31, "PlainB"), state(4, "Buff", 32, "PlainA")})
            states.btw_AddRow(r);
        states.btw_Write(root + AbnormalStateInfo::kFile);
        BinaryTableWriter saves = BinaryTableWriter::For<AbStateSaveTypeInfo>();
        saves.btw_AddRow(AbStateSaveTypeInfo{0, 0, 0, 0});
        saves.btw_Write(root + AbStateSaveTypeInfo::kFile);
        const std::string previous = DataRoot();
        SetDataRoot(root.c_str());
        AbnormalStateDictionary::SubAbState::sas_Load();
        AbnormalStateDictionary::AbState::as_Load();
        SetDataRoot(previous.c_str());
        ServerTick::SetSource([] { return g_tick; });
        InstallMobileAbstateOps();
    }
    ~Tables() {
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        std::filesystem::remove_all(dir);
    }
};

AbstateSetArgs Args(uint16_t id) {
    AbstateSetArgs a;
    a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
    a.strength = 1;
    a.start = g_tick;
    return a;
}

void BM_AbstateRoutinePass9500(benchmark::State& state) {
    Tables tables;
    constexpr int kObjects = 9500;
    std::vector<std::unique_ptr<OrvelObjectClass::OrvelMob>> mobs;
    for (int i = 0; i < kObjects; ++i) {
        auto m = std::make_unique<OrvelObjectClass::OrvelMob>();
        m->so_SetMode(2);
        abstate::ObjectOps& ops = abstate::ObjectOps::Of(*m);
        // Half tick, all hold two plain states.
        if (i % 2 == 0) ops.so_AbnormalState_Set(*m, Args(1));
        ops.so_AbnormalState_Set(*m, Args(2));
        ops.so_AbnormalState_Set(*m, Args(3));
        mobs.push_back(std::move(m));
    }
    for (auto _ : state) {
        ++g_tick; // a tick state ticks every tenth pass
        for (auto& m : mobs) abstate::ObjectOps::Of(*m).asl_Routine(*m);
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_AbstateRoutinePass9500)->Unit(benchmark::kMicrosecond);

void BM_AbstateSetOnAnEmptyList(benchmark::State& state) {
    Tables tables;
    OrvelObjectClass::OrvelMob mob;
    mob.so_SetMode(2);
    AbstateListInObject& list = MobileAbstateOps::List(mob);
    const AbstateSetArgs a = Args(4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.asl_AbstateSet(a, &mob));
        list.asl_Clear();
    }
}
BENCHMARK(BM_AbstateSetOnAnEmptyList);

void BM_AbstateRefreshOfTheThirdHeld(benchmark::State& state) {
    Tables tables;
    OrvelObjectClass::OrvelMob mob;
    mob.so_SetMode(2);
    AbstateListInObject& list = MobileAbstateOps::List(mob);
    list.asl_AbstateSet(Args(2), &mob);
    list.asl_AbstateSet(Args(3), &mob);
    list.asl_AbstateSet(Args(4), &mob); // the last of the held states
    const AbstateSetArgs a = Args(4);
    for (auto _ : state) benchmark::DoNotOptimize(list.asl_AbstateSet(a, &mob));
}
BENCHMARK(BM_AbstateRefreshOfTheThirdHeld);

} // namespace
