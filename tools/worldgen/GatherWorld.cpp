/*
 * Adds the herb monster and its regen place to the sample world and writes the gather, produce and
 * weapon title tables. Rows start zeroed and are filled by column offset, mostly through GatherPut
 * and GatherPutName. Tools, products and ingredients are referred to by item name, so HerbSickle,
 * HerbPotion and PureWater must match the names AddGatherItems gives.
 */
#include "tools/worldgen/GatherRows.h"

#include <cstring>

#include "itemfeature/GatherProduce.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "itemfeature/WeaponTitleData.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/SampleMobs.h"
#include "world/MobRowColumns.h"

namespace worldgen {

namespace {

template <class Row>
void GatherPutName(Row& row, int at, const char* name) {
    // strncpy zero-fills the rest of the 32 bytes, but a name of 32 characters or more would be
    // left without a terminator.
    std::strncpy(reinterpret_cast<char*>(row.raw + at), name, 32);
}
template <class Row, class T>
void GatherPut(Row& row, int at, T v) {
    std::memcpy(row.raw + at, &v, sizeof v);
}

} // namespace

void AddGatherMob(DataBoxWorld& w) {
    namespace gs = gathersample;
    // Level 99: its drop always passes the level roll.
    AddSampleMob(w, gs::kHerbMob, gs::kHerbName, 0, 0, 10, 99);
    // back() is the row AddSampleMob has just added, so this must run before another mob is
    // appended.
    SetU32(w.mobInfo.back(), MobInfoField::kType, gs::kHerbType);
    AddSampleWeapon(w, gs::kHerbMob, gs::kHerbName, "-", 1000);
}

void AddGatherRegen(std::vector<RegenFile>& files) {
    namespace gs = gathersample;
    RegenFile* arena = nullptr;
    // The loop has no break: if several files share the map, the last one gets the herb.
    for (RegenFile& f : files)
        if (f.map == gs::kMap) arena = &f;
    if (arena == nullptr) {
        files.push_back({gs::kMap, {}, {}});
        // Taken after push_back, which may reallocate the vector and invalidate earlier pointers
        // into it.
        arena = &files.back();
    }
    AddSingleRegen(*arena, "ArenaGatherHerb", gs::kHerbName, gs::kHerbX, gs::kHerbY);
}

void WriteGatherTables(TableOut& out) {
    using gathersample::kGatherSkill, gathersample::kPotionSkill, gathersample::kHerbsPerPotion,
        gathersample::kWaterPerPotion, gathersample::kMasteryGain;
    namespace G = GatherProduce::GatherColumn;
    namespace P = GatherProduce::ProduceColumn;
    Gather herbs{};
    GatherPut<Gather, uint16_t>(herbs, G::kId, kGatherSkill);
    GatherPutName(herbs, G::kName, "GatherHerbs");
    GatherPut<Gather, int32_t>(herbs, G::kKind, 0);
    GatherPutName(herbs, G::kTool0, "HerbSickle");
    GatherPutName(herbs, G::kTool0 + G::kToolStride, "-");
    GatherPutName(herbs, G::kTool0 + 2 * G::kToolStride, "-");
    Write<Gather>(out, {herbs});

    Produce potion{};
    GatherPut<Produce, uint16_t>(potion, P::kSkill, kPotionSkill);
    GatherPutName(potion, P::kProduct, "HerbPotion");
    GatherPut<Produce, uint32_t>(potion, P::kProductLot, 1);
    GatherPutName(potion, P::kRaw0, "DropHerb");
    GatherPut<Produce, uint32_t>(potion, P::kRawLot0, kHerbsPerPotion);
    // Name and lot move by the same stride, one kRawStride per ingredient slot.
    GatherPutName(potion, P::kRaw0 + P::kRawStride, "PureWater");
    GatherPut<Produce, uint32_t>(potion, P::kRawLot0 + P::kRawStride, kWaterPerPotion);
    // Slots 0 and 1 are filled above; the remaining ones are named "-".
    for (int k = 2; k < GatherProduce::kRawSlots; ++k) GatherPutName(potion, P::kRaw0 + k * P::kRawStride, "-");
    GatherPut<Produce, int32_t>(potion, P::kField, 1);
    GatherPut<Produce, uint32_t>(potion, P::kMasteryGain, kMasteryGain);
    GatherPut<Produce, int32_t>(potion, P::kRequiredField, 1);
    GatherPut<Produce, uint32_t>(potion, P::kRequiredMastery, 0);
    Write<Produce>(out, {potion});

    std::vector<WeaponTitleDataRow> titles;
    // One row per level of the same title: levels 0, 1 and 2 take thresholds 10, 30 and 60.
    for (uint8_t level = 0; level < 3; ++level) {
        WeaponTitleDataRow r{};
        GatherPut<WeaponTitleDataRow, uint16_t>(r, WeaponTitleData::kTitle, titlesample::kTitle);
        r.raw[WeaponTitleData::kLevel] = level;
        GatherPutName(r, WeaponTitleData::kName, titlesample::kTitleName);
        GatherPut<WeaponTitleDataRow, uint32_t>(r, WeaponTitleData::kThreshold, titlesample::kThresholds[level]);
        titles.push_back(r);
    }
    Write<WeaponTitleDataRow>(out, titles);
}

} // namespace worldgen
