// The gathering table's tool walk, the recipe book (names, sorting, the bad
// raw that stops the load), the production field check, and the plan of a
// production: where the product goes and which cells give the raws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "combat/skill/CharaterSkillList.h"
#include "itemfeature/GatherProduce.h"

namespace {

using namespace GatherProduce;

// Names the tests use but this map lacks, such as "Unknown", "Nothing" and "Stardust", are the
// ones that must fail to resolve.
const std::map<std::string, uint16_t> kItems = {{"Sickle", 10}, {"Axe", 11}, {"Pick", 12}, {"Herb", 20},
                                                {"Water", 21},  {"Potion", 30}};

// Both tables resolve names through this. A miss gives kNoItem, and the table decides what that
// means: a tool or a product stays none, a raw stops the load.
uint16_t Lookup(const char* name) {
    auto at = kItems.find(name);
    return at == kItems.end() ? kNoItem : at->second;
}

// The argument's type sets how many bytes are written, so callers must pass the column's exact
// width. The offset is not checked against the row's size.
template <class Row, class T>
void PutAt(Row& row, int at, T v) {
    std::memcpy(row.raw + at, &v, sizeof v);
}
template <class Row>
void NameAt(Row& row, int at, const char* name) {
    std::strncpy(reinterpret_cast<char*>(row.raw + at), name, 32);
}

Gather GatherRow(uint16_t id, int32_t kind, std::vector<const char*> tools) {
    Gather r{};
    PutAt(r, GatherColumn::kId, id);
    NameAt(r, GatherColumn::kName, "Gather");
    PutAt(r, GatherColumn::kKind, kind);
    // Places beyond the given tools get "-", which Lookup turns into kNoItem. A fourth tool would
    // be ignored.
    for (size_t t = 0; t < 3; ++t) NameAt(r, GatherColumn::kTool0 + int(t) * GatherColumn::kToolStride, t < tools.size() ? tools[t] : "-");
    return r;
}

Produce ProduceRow(uint16_t skill, const char* product, std::vector<std::pair<const char*, uint32_t>> raws,
                   int32_t field = 1, int32_t required = 1, uint32_t mastery = 0) {
    Produce r{};
    PutAt(r, ProduceColumn::kSkill, skill);
    NameAt(r, ProduceColumn::kProduct, product);
    PutAt(r, ProduceColumn::kProductLot, uint32_t(1));
    // The name and the lot of raw k both sit k strides past those of raw 0. Slots not given keep
    // the zeros of r{}.
    for (size_t k = 0; k < raws.size(); ++k) {
        NameAt(r, ProduceColumn::kRaw0 + int(k) * ProduceColumn::kRawStride, raws[k].first);
        PutAt(r, ProduceColumn::kRawLot0 + int(k) * ProduceColumn::kRawStride, raws[k].second);
    }
    PutAt(r, ProduceColumn::kField, field);
    PutAt(r, ProduceColumn::kRequiredField, required);
    PutAt(r, ProduceColumn::kRequiredMastery, mastery);
    return r;
}

TEST(GatherTable, TheFirstEntryOfTheKindWhoseToolsAreAllHeldAnswers) {
    GatherTable table;
    // Rows 1 and 3 share kind 1, but the later one needs only the pick, which shows that the walk
    // goes on past a row whose tools are not all held.
    const std::vector<Gather> rows = {GatherRow(1, 1, {"Axe", "Pick"}), GatherRow(2, 0, {"Sickle"}),
                                      GatherRow(3, 1, {"Pick"}), GatherRow(4, 2, {"-", "Unknown"})};
    ASSERT_TRUE(table.gt_Build(rows.data(), uint32_t(rows.size()), &Lookup));
    ASSERT_EQ(table.gt_Entries().size(), 4u);
    EXPECT_EQ(table.gt_Entries()[3].tools[1], kNoItem) << "an unknown tool name is no tool";

    struct Case {
        int32_t kind;
        std::vector<uint16_t> held;
        uint16_t code, tool;
    };
    // For kind 1 an axe alone fails both rows, yet the tool comes back as 11, the one that was
    // held. With axe and pick the first row answers with its first tool, 11. Kind 5 has no row at
    // all.
    const Case cases[] = {
        {0, {10}, GatherProduce::kDone, 10},
        {0, {}, kNoTool, kNoItem},
        // The first kind-1 row lacks its axe; its pick is still the tool found.
        {1, {12}, GatherProduce::kDone, 12},
        {1, {11}, kNoTool, 11},
        {1, {11, 12}, GatherProduce::kDone, 11},
        // A row without tools needs nothing.
        {2, {}, GatherProduce::kDone, kNoItem},
        {5, {10, 11, 12}, kNoTool, kNoItem},
    };
    for (const Case& c : cases) {
        uint16_t tool = 0;
        const uint16_t code = table.gt_Check(c.kind, [&](uint16_t id) {
            return std::find(c.held.begin(), c.held.end(), id) != c.held.end();
        }, &tool);
        EXPECT_EQ(code, c.code) << "kind " << c.kind;
        EXPECT_EQ(tool, c.tool) << "kind " << c.kind;
    }
}

TEST(RecipeBook, RecipesAreSortedBySkillAndABadRawStopsTheLoad) {
    RecipeBook book;
    const std::vector<Produce> rows = {ProduceRow(300, "Potion", {{"Herb", 2}, {"Water", 1}}),
                                       ProduceRow(100, "Nothing", {{"Herb", 1}}), ProduceRow(200, "Potion", {})};
    // rb_Build answers nullptr on success, unlike gt_Build, which answers true.
    ASSERT_EQ(book.rb_Build(rows.data(), uint32_t(rows.size()), &Lookup), nullptr);
    ASSERT_EQ(book.rb_Recipes().size(), 3u);
    EXPECT_EQ(book.rb_Recipes()[0].skillId, 100);
    EXPECT_EQ(book.rb_Recipes()[2].skillId, 300);
    const Recipe* potion = book.rb_Find(300);
    ASSERT_NE(potion, nullptr);
    EXPECT_EQ(potion->product, 30);
    EXPECT_EQ(potion->raws[0].item, 20);
    EXPECT_EQ(potion->raws[1].lot, 1u);
    EXPECT_EQ(potion->raws[2].item, kNoItem);
    EXPECT_EQ(book.rb_Find(100)->product, kNoItem) << "an unknown product is kept as none";
    // 150 falls between two recipes and 301 past the last, the two places where a search of the
    // sorted list can miss.
    EXPECT_EQ(book.rb_Find(150), nullptr);
    EXPECT_EQ(book.rb_Find(301), nullptr);

    const std::vector<Produce> bad = {ProduceRow(1, "Potion", {{"Herb", 1}, {"Stardust", 1}})};
    RecipeBook other;
    EXPECT_NE(other.rb_Build(bad.data(), 1, &Lookup), nullptr);
}

TEST(RecipeBook, TheFieldCheckNeedsTheFieldAndTheMasteryOfTheRequiredField) {
    RecipeBook book;
    // 101 and 102 are potions (field 1), 201 a stone (field 0); 103 needs 50
    // points of potion mastery; 104 names field 3, which has no skill.
    const std::vector<Produce> rows = {ProduceRow(101, "Potion", {}), ProduceRow(102, "Potion", {}),
                                       ProduceRow(201, "Potion", {}, 0, 0), ProduceRow(103, "Potion", {}, 1, 1, 50),
                                       ProduceRow(104, "Potion", {}, 3, 3)};
    ASSERT_EQ(book.rb_Build(rows.data(), uint32_t(rows.size()), &Lookup), nullptr);
    // Indexed by field number, giving the skill that must be learned for it: field 1 needs 901.
    const uint16_t fields[kFieldCount] = {900, 901, 902, kNoItem, 904, 905};

    struct Case {
        std::map<uint16_t, uint32_t> learned;  // skill -> mastery
        uint16_t skill;
        uint16_t code;
    };
    // Skill 999 has no recipe, so the check is handed nullptr. Recipe 103 needs 50: the 30 of
    // skill 101 is too low, and counting the stone's 40 would wrongly make it 70, while 30 + 20
    // from 101 and 102 reaches 50 exactly.
    const Case cases[] = {
        {{{901, 0}}, 999, kFieldInvalid},
        {{{901, 0}}, 104, kFieldInvalid},
        {{{900, 0}}, 103, kFieldNotLearned},
        {{{901, 0}, {101, 30}, {201, 40}}, 103, kMasteryLow},
        // Both potion recipes count; the stone does not.
        {{{901, 0}, {101, 30}, {102, 20}, {201, 40}}, 103, kFieldAllowed},
        {{{901, 0}}, 101, kFieldAllowed},
    };
    for (const Case& c : cases) {
        // The learned skills as the world manager's record gives them.
        std::vector<uint8_t> record(9 + CharaterSkillList::kRecordSize * c.learned.size());
        const uint16_t n = uint16_t(c.learned.size());
        // The same count goes in at bytes 5 and 7, and the records start at 9. In each one the
        // skill id sits at byte 4 and the mastery at byte 12.
        std::memcpy(&record[5], &n, 2);
        std::memcpy(&record[7], &n, 2);
        size_t at = 9;
        for (const auto& [id, mastery] : c.learned) {
            std::memcpy(&record[at + 4], &id, 2);
            std::memcpy(&record[at + 12], &mastery, 4);
            at += CharaterSkillList::kRecordSize;
        }
        CharaterSkillList skills;
        skills.csl_Store(record.data(), int(record.size()));
        // Stops here if the record was not read in full, so that a wrong layout is not mistaken
        // for a wrong field check.
        ASSERT_EQ(skills.csl_Count(), int(c.learned.size()));
        EXPECT_EQ(book.rb_PreProduceCheck(skills, book.rb_Find(c.skill), fields), c.code) << "skill " << c.skill;
    }
}

std::vector<ProducerCell> Cells(std::vector<ProducerCell> cells) { return cells; }

TEST(ItemProducer, TheProductGoesOnAStackThatTakesItElseInTheFirstEmptyCell) {
    // The locked cell also holds no item, so only its flag keeps it from being taken as empty.
    const ProducerCell empty{}, locked{kNoItem, 0, true};
    struct Case {
        const char* what;
        std::vector<ProducerCell> cells;
        uint16_t code;
        int slot;
        bool newItem;
        uint32_t lot;
    };
    // Two potions are placed on stacks of at most 20. 18 + 2 fills a stack exactly and wins over
    // the empty cell before it; 19 + 2 would make 21, so the next stack takes them, 5 + 2 = 7.
    const Case cases[] = {
        {"a stack with room", {empty, {30, 18, false}}, GatherProduce::kDone, 1, false, 20},
        {"a full stack is passed for the next", {{30, 19, false}, {30, 5, false}, empty}, GatherProduce::kDone, 1, false, 7},
        {"a locked stack is passed", {{30, 1, true}, empty}, GatherProduce::kDone, 1, true, 2},
        {"no stack: the first empty cell", {{20, 1, false}, locked, empty}, GatherProduce::kDone, 2, true, 2},
        {"no room", {{30, 19, false}, locked}, GatherProduce::kNoRoom, -1, false, 0},
    };
    for (const Case& c : cases) {
        ProductPlace place;
        EXPECT_EQ(ip_WhereProductStore(c.cells, 30, 2, 20, &place), c.code) << c.what;
        // Without room only the code is compared; the slot and lot in that row are fillers.
        if (c.code != GatherProduce::kDone) continue;
        EXPECT_EQ(place.slot, c.slot) << c.what;
        EXPECT_EQ(place.newItem, c.newItem) << c.what;
        EXPECT_EQ(place.lot, c.lot) << c.what;
    }
}

TEST(ItemProducer, RawsAreTakenInBoxOrderWholeCellsFirstThenAPart) {
    Recipe recipe;
    recipe.raws[0] = {20, 12};
    recipe.raws[1] = {21, 1};
    // The unlocked herbs come to 15 and the locked 9 do not count. The 12 needed are taken as 5 +
    // 5 + 2, leaving 3 in the last cell.
    const std::vector<ProducerCell> cells = {{20, 5, false}, {21, 4, false}, {20, 5, false}, {20, 9, true}, {20, 5, false}};
    std::vector<RawTake> takes;
    ASSERT_EQ(ip_FindRaw(cells, recipe, -1, &takes), GatherProduce::kDone);
    ASSERT_EQ(takes.size(), 4u);
    EXPECT_TRUE(takes[0].whole && takes[0].slot == 0 && takes[0].taken == 5);
    EXPECT_TRUE(takes[1].whole && takes[1].slot == 2 && takes[1].taken == 5);
    EXPECT_TRUE(!takes[2].whole && takes[2].slot == 4 && takes[2].taken == 2 && takes[2].left == 3);
    // Takes follow the recipe's raws first and the box order second, so the water of cell 1 comes
    // after the herbs of cell 4.
    EXPECT_TRUE(!takes[3].whole && takes[3].slot == 1 && takes[3].left == 3);

    // The product's cell is never a raw cell; without it the herbs are short.
    EXPECT_EQ(ip_FindRaw(cells, recipe, 4, &takes), kNoRaws);

    // Two slots drawing on one cell write it once, with what it keeps.
    Recipe twice;
    twice.raws[0] = {20, 2};
    twice.raws[3] = {20, 3};
    ASSERT_EQ(ip_FindRaw(Cells({{20, 5, false}, {20, 5, false}}), twice, -1, &takes), GatherProduce::kDone);
    // The first slot takes 2 and the second the remaining 3 of the same cell, which turns the part
    // into a whole take of 5. The second cell stays untouched.
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_TRUE(takes[0].whole && takes[0].taken == 5);
}

TEST(ItemProducer, MoreThanSixtyFourTakesAreRefused) {
    Recipe recipe;
    // Each of the 70 cells holds one herb, so the need equals the number of takes. There are herbs
    // enough for 65, and only the limit on takes refuses it.
    for (uint32_t need : {64u, 65u}) {
        recipe.raws[0] = {20, need};
        std::vector<RawTake> takes;
        const uint16_t code = ip_FindRaw(std::vector<ProducerCell>(70, ProducerCell{20, 1, false}), recipe, -1, &takes);
        EXPECT_EQ(code, need <= uint32_t(kMaxTakes) ? GatherProduce::kDone : kNoRaws) << need;
        EXPECT_LE(takes.size(), size_t(kMaxTakes));
    }
}

TEST(GatherProduceTimes, TheFastGatherTimeDoesNotWrapAndTheCastFollowsItsRate) {
    struct Case {
        uint32_t seconds;
        bool fast;
        uint32_t ms;
    };
    // 65 and 66 seconds lie on either side of 65535 ms, the most that 16 bits hold, so a product
    // cut to 16 bits before halving would show from 66 on.
    for (const Case& c : {Case{5, false, 5000}, Case{5, true, 2500}, Case{65, true, 32500}, Case{66, true, 33000},
                          Case{200, true, 100000}})
        EXPECT_EQ(GatherTimeMs(c.seconds, c.fast), c.ms) << c.seconds;
    // A tick is 100 ms and a rate of 1000 leaves the time unchanged: 3000 / 100 = 30 ticks, and
    // half the rate doubles them to 60.
    EXPECT_EQ(ProduceCastTicks(3000, 1000), 30u);
    EXPECT_EQ(ProduceCastTicks(3000, 500), 60u);
    EXPECT_EQ(ProduceCastTicks(3050, 1500), 20u);  // 30 ticks, then 30000 / 1500
    EXPECT_EQ(ProduceCastTicks(3000, 0), 30u) << "a rate of 0 is taken as unchanged";
}

} // namespace
