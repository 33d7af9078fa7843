// The item actions' login rebuild of a fully dressed player: 30 equipment
// cells, each blade with three stones, two set pieces counted once; every
// item, stone and set count has its action. It runs at every login and
// zone change.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "itemfeature/ItemActionObserve.h"
#include "itemfeature/ItemActionTables.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/ItemActionRows.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

namespace ia = worldgen::itemactionsample;

// Writes the rows to the file name their row type declares, under root, and reads them back
// through the table's own loader, so the benchmark runs on tables loaded from disk. False when
// either the write or the load fails.
template <class Table>
bool LoginBenchTable(const std::filesystem::path& root, const std::vector<typename Table::RowType>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<typename Table::RowType>();
    for (const auto& r : rows) w.btw_AddRow(r);
    const std::string path = (root / Table::RowType::kFile).string();
    return w.btw_Write(path) && Table::Load(path.c_str());
}

// Actions 1 (blade), 2 (stone), 3 and 4 (set counts 1 and 2), all on a hit.
bool LoginBenchTables(const std::filesystem::path& root) {
    ItemActionCondition hit{};
    hit.ConditionID = 1, hit.ParamA = 14, hit.ParamB = 14, hit.Rate = 999;
    ItemActionEffect heal{};
    heal.EffectID = 1, heal.TargetType = 1, heal.EffectType = 0, heal.SubType = 6, heal.Value = 50;
    std::vector<ItemAction> actions;
    // The four actions share one condition and one effect and differ only in their number and
    // group, so each stands in a group of its own.
    for (uint16_t id = 1; id <= 4; ++id) {
        ItemAction a{};
        a.ActionID = id, a.ConditionID = 1, a.EffectID = 1, a.ActionGroup = id;
        actions.push_back(a);
    }
    SetEffect one{}, two{};
    std::strncpy(one.SetName, ia::kSetName, sizeof one.SetName);
    std::strncpy(two.SetName, ia::kSetName, sizeof two.SetName);
    one.PieceCount = 1, one.ActionID = 3;
    two.PieceCount = 2, two.ActionID = 4;
    // The chain stops at the first failure. Conditions and effects load before the actions that
    // name them, and the actions before the set and item rows that point to them.
    return LoginBenchTable<ActionRangeFactors>(root, {ActionRangeFactor{0, 0, 0, 200}}) &&
           LoginBenchTable<ItemActionConditions>(root, {hit}) && LoginBenchTable<ItemActionEffects>(root, {heal}) &&
           LoginBenchTable<ItemActions>(root, actions) && LoginBenchTable<SetEffectTable>(root, {one, two}) &&
           LoginBenchTable<ActionEffectItemTable>(
               root, {ActionEffectItem{ia::kHealBlade, 1, 0}, ActionEffectItem{ia::kActionGem, 2, 0}});
}

// The attributes are zeroed, then three 3-byte entries start at bytes 48, 51 and 54: a two-byte
// stone id, or 0xFFFF without stones, followed by 255. memcpy is used because an entry can start
// at an odd offset.
ItemRecord LoginBenchPiece(uint16_t id, uint64_t regNo, bool stones) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = id;
    std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
    for (int s = 0; s < 3; ++s) {
        const uint16_t stone = stones ? ia::kActionGem : uint16_t(0xFFFF);
        std::memcpy(r.ir_Attr + 48 + 3 * s, &stone, 2);
        r.ir_Attr[50 + 3 * s] = 255;
    }
    return r;
}

void BM_ItemActionLoginRebuild(benchmark::State& state) {
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zone_bench_login_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const std::string rootText = root.string() + "/";
    // idb_TryLoad returns null on success. The order matters: the sample world must be written
    // before it is loaded, and the action tables go into the same folder.
    if (!worldgen::DataBoxWorld::Sample().Write(root) || g_ItemDataBox.idb_TryLoad(rootText.c_str()) != nullptr ||
        !LoginBenchTables(root)) {
        std::filesystem::remove_all(root);
        return state.SkipWithError("the sample items and the action tables do not load");
    }
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    ObjectHandle h = kNoObject;
    auto* p = static_cast<OrvelObjectClass::OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    if (p == nullptr) {
        std::filesystem::remove_all(root);
        return state.SkipWithError("no player object");
    }
    ItemBag& equipment = *PlayerItems::OfPlayer(*p).inventory.ci_Box(ItemBoxType::Equipment);
    const int cells = std::min(30, int(equipment.ib_Capacity()));
    for (int slot = 0; slot < cells; ++slot) {
        // Slots 7 and 9 hold two different pieces of the set, without stones; with 30 cells the
        // other 28 hold blades with three stones each, 84 stones in all.
        const bool set = slot == 7 || slot == 9;
        const uint16_t id = set ? (slot == 7 ? ia::kSetHelm : ia::kSetBoots) : ia::kHealBlade;
        equipment.ib_MutableCell(slot)->iic_Store(LoginBenchPiece(id, 0x9000 + uint64_t(slot), !set));
    }
    ItemActionObserveManager* manager = item_action::ManagerOf(*p);
    for (auto _ : state) {
        // Nothing is cleared between iterations, so each rebuild after the first meets the manager
        // as the previous one left it, as a repeated rebuild of the same player would.
        item_action::so_GetItemActionObserves(*p);
        benchmark::DoNotOptimize(manager->ObserverCount());
    }
    // Guards the figure: a rebuild that attached nothing would otherwise pass for a very fast one.
    if (manager->ObserverCount() == 0) state.SkipWithError("the rebuild should hold the actions");
    // The observers are dropped while their player still exists; freeing the object comes after.
    manager->Clear();
    g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ItemActionLoginRebuild);

} // namespace
