#pragma once
// Gathering ("Gather.orv") and production recipes ("Produce.orv"): the two
// tables, the production field and mastery check, and the plan of one
// production (where the product goes, which cells give the raws). The
// requests that use them are in itemfeature/GatherRoad.h; see
// docs/gathering-titles-stones.md.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class CharaterSkillList;

namespace GatherProduce {

// Result codes of gathering and production.
enum Code : uint16_t {
    kDone = 2817,
    kNotGatherable = 2818,
    kNoProductItem = 2819,
    kMode = 2820,
    kAlreadyGathering = 2821,
    kNotGathering = 2822,
    kSwinging = 2823,
    kCooling = 2824,
    kNoRecipe = 2825,
    kNoRoom = 2826,
    kNoRaws = 2827,
    kNoTool = 2828,
    kNoProduceMap = 2833,
    kNotFieldSkill = 2834,
    kFieldKnown = 2835,
    kFieldsFull = 2836,
};
// Field check results.
enum FieldCheck : uint16_t { kFieldAllowed = 1792, kFieldInvalid = 1794, kMasteryLow = 1809, kFieldNotLearned = 1815 };

constexpr uint16_t kNoItem = 0xFFFF;
constexpr int kRawSlots = 8;
constexpr int kMaxTakes = 64;
constexpr int kFieldCount = 6;  // fields 0-5; 3 is none

// An index name to its item id (kNoItem when unknown).
using ItemNameLookup = std::function<uint16_t(const char* name)>;

// Row columns.
namespace GatherColumn {
constexpr int kId = 0, kName = 2, kKind = 34, kTool0 = 38, kToolStride = 32, kNameWidth = 32;
}
namespace ProduceColumn {
constexpr int kSkill = 0, kProduct = 98, kProductLot = 130, kRaw0 = 134, kRawLot0 = 166, kRawStride = 36,
              kField = 422, kMasteryGain = 426, kRequiredField = 430, kRequiredMastery = 434, kNameWidth = 32;
}

struct GatherEntry {
    uint16_t id = 0;
    char name[GatherColumn::kNameWidth + 1] = {};
    int32_t kind = 0;
    uint16_t tools[3] = {kNoItem, kNoItem, kNoItem};
};

class GatherTable {
public:
    // Reads the table, resolves the tools and enters every name into the
    // skill name index; a failure stops the server.
    void gt_Load();
    // The entries of count rows in row order; false when memory ran out.
    bool gt_Build(const Gather* rows, uint32_t count, const ItemNameLookup& items);
    const std::vector<GatherEntry>& gt_Entries() const { return entries_; }

    // sp_GatherCheck's walk: kDone for the first entry of the kind whose
    // three tool slots are all empty or held (has(item)), else kNoTool.
    // *tool: the first tool held over the entries tried (kNoItem: none).
    uint16_t gt_Check(int32_t kind, const std::function<bool(uint16_t)>& has, uint16_t* tool) const;

private:
    std::vector<GatherEntry> entries_;
};

struct Recipe {
    uint16_t skillId = 0;
    uint16_t product = kNoItem;
    uint32_t productLot = 0;
    struct Raw {
        uint16_t item = kNoItem;
        uint32_t lot = 0;
    } raws[kRawSlots];
    int32_t field = 0;
    uint32_t masteryGain = 0;
    int32_t requiredField = 0;
    uint32_t requiredMastery = 0;
};

class RecipeBook {
public:
    void rb_Load();
    // The recipes of count rows, sorted by skill; null when built, else the
    // text of the failure (its line already written).
    const char* rb_Build(const Produce* rows, uint32_t count, const ItemNameLookup& items);
    // Binary search by skill id; null when none.
    const Recipe* rb_Find(uint16_t skillId) const;
    const std::vector<Recipe>& rb_Recipes() const { return recipes_; }

    // The field check for fieldSkills (the skill of each field 0-5, kNoItem
    // for none): 1792, 1794, 1809 or 1815.
    uint16_t rb_PreProduceCheck(const CharaterSkillList& skills, const Recipe* recipe,
                                const uint16_t fieldSkills[kFieldCount]) const;

private:
    std::vector<Recipe> recipes_;
};

// The index name of a field's skill; null for a field without one.
const char* FieldSkillName(int32_t field);
// The skill ids of the fields through the skill name index.
void FieldSkills(uint16_t out[kFieldCount]);
// True when id is one of the five field skills.
bool IsFieldSkill(uint16_t id);
// CharaterSkillList::csl_PreProduceCheck: the field check against the book.
uint16_t csl_PreProduceCheck(const CharaterSkillList& skills, const Recipe* recipe);

// --- the plan of one production (ItemProducer) ---

// One inventory cell as the producer sees it.
struct ProducerCell {
    uint16_t item = kNoItem;
    uint32_t lot = 0;
    bool locked = false;
};

struct ProductPlace {
    int slot = -1;
    bool newItem = false;
    uint32_t lot = 0;  // the cell's stack count after production
};

struct RawTake {
    int slot = -1;
    uint16_t item = kNoItem;
    uint32_t taken = 0;
    uint32_t left = 0;   // what the cell keeps
    bool whole = false;  // the cell is used up
};

// ip_WhereProductStore: the first unlocked stack of the product that takes
// lot more within maxLot, else the first unlocked empty cell; kNoRoom.
uint16_t ip_WhereProductStore(const std::vector<ProducerCell>& cells, uint16_t product, uint32_t lot,
                              uint32_t maxLot, ProductPlace* out);
// ip_FindRaw: the takes of every raw slot in box order, never from the
// skipped slot (the product's); kNoRaws when a raw is short, when more than
// kMaxTakes cells would be needed or a take passes 16 bits.
uint16_t ip_FindRaw(const std::vector<ProducerCell>& cells, const Recipe& recipe, int skipSlot,
                    std::vector<RawTake>* takes);

// The production-cast length in ticks: (cast ms * 10 / 1000) * 1000 / rate.
uint32_t ProduceCastTicks(uint32_t castMs, uint32_t ratePerMille);
// The gathering time in ms for t seconds: t * 1000, or t * 500 with the
// fast-gather flag.
uint32_t GatherTimeMs(uint32_t seconds, bool fast);

extern GatherTable g_GatherTable;
extern RecipeBook g_RecipeBook;

} // namespace GatherProduce
