// The combat rules' war test over a full guild list (16,384 entries) as
// SocialService::IsWarGuild answers it: a pair at war (found on the first
// guild's entry), a pair where only the second guild's entry names the war,
// and two guilds at peace, with the guilds at the end of the list.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "social/GuildZone.h"
#include "social/SocialServiceImpl.h"

namespace {

void GuildWarBenchFill() {
    g_GuildZone.gz_Reset();
    std::string record(CGuildZone::kWireBytes, '\0');
    for (uint32_t g = 1; g <= uint32_t(CGuildZone::kEntries); ++g) {
        std::memcpy(record.data(), &g, 4);
        g_GuildZone.AddGuildZone(reinterpret_cast<const uint8_t*>(record.data()));
    }
    g_GuildZone.StartWar(16384, 16383);
}

void BM_GuildIsWarGuild(benchmark::State& state) {
    GuildWarBenchFill();
    InstallSocialService();
    SocialService& social = SocialService::Get();
    const uint32_t pairs[3][2] = {{16384, 16383}, {16383, 16384}, {16382, 16381}};
    const auto& pair = pairs[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(social.IsWarGuild(pair[0], pair[1]));
    SocialService::Install(nullptr);
    g_GuildZone.gz_Reset();
}
BENCHMARK(BM_GuildIsWarGuild)->Arg(0)->Arg(1)->Arg(2);

} // namespace
