// The gamble house's round: 20 tai-sai tables of three seated gamers each,
// idle, so that every round finds each table's gamers again.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "house/GambleDiceTaiSai.h"
#include "house/GambleHouse.h"
#include "house/HousePlayer.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

// Fills a table without touching the disk: the rows are serialized to the binary table format in
// memory and handed to the box's byte loader.
template <class Row>
void GambleBenchLoad(BinaryDataBox<Row>& box, const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    const std::vector<uint8_t> bytes = w.btw_Bytes();
    box.dr_LoadBytes(Row::kFile, bytes.data(), bytes.size());
}

void BM_Gamble_RoutineOfTwentyTables(benchmark::State& state) {
    // The object manager is a global that other benchmarks in the same program may have set up
    // already.
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    InstallHousePlayerOps();
    GBJoinGameMember members{};
    // The same number is written at the start of the member and tax rows and passed to ghm_AddGame
    // below, so the rows and the tables carry one type.
    const uint32_t type = 23;
    std::memcpy(members.raw, &type, 4);
    members.raw[5] = 10;
    GambleBenchLoad(gGBJoinGameMember, {members});
    GBDiceGame game{};
    const uint32_t limit = 100000;
    std::memcpy(game.raw, &limit, 4);
    GambleBenchLoad(gGBDiceGame, {game});
    // One rate row for each of the 216 results of three dice.
    std::vector<GBDiceRate> rates(216);
    for (GBDiceRate& r : rates) r.raw[0] = 1;
    GambleBenchLoad(gGBDiceRate, rates);
    GBTaxRate tax{};
    std::memcpy(tax.raw, &type, 4);
    GambleBenchLoad(g_GambleTables.gt_TaxRate(), {tax});

    std::vector<OrvelObjectClass::OrvelObject*> objects;
    // Every object taken is remembered, 20 tables and 60 gamers in a run, so that the end can give
    // them all back.
    auto alloc = [&](uint16_t kind) {
        ObjectHandle h = kNoObject;
        OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
        objects.push_back(o);
        return o;
    };
    for (int t = 0; t < 20; ++t) {
        g_GambleHouseManager.ghm_AddGame(*alloc(ObjectKind::NPC), 23);
        // The table just added is fetched by its position t, which relies on the manager holding
        // no games when the run starts.
        auto* table = static_cast<CGambleDiceTaiSaiObject*>(g_GambleHouseManager.ghm_GetGame(1, uint32_t(t)));
        for (int g = 0; g < 3; ++g)
            table->GDTSO_DiceTaiSai_Enter(*static_cast<OrvelObjectClass::OrvelPlayer*>(alloc(ObjectKind::Player)));
    }
    for (auto _ : state) g_GambleHouseManager.ghm_Routine();
    // The games are cleared before the objects they were built on are freed, and a repeated run
    // again finds its first table at position 0.
    g_GambleHouseManager.ghm_Clear();
    for (OrvelObjectClass::OrvelObject* o : objects) g_OrvelObjectManager.som_FreeObject(o->so_OwnHandle(), 0, 0);
}
BENCHMARK(BM_Gamble_RoutineOfTwentyTables);

} // namespace
