#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CallTrace.h"
#include "foundation/NameRange.h"
#include "foundation/String.h"
#include "foundation/StringMaker.h"
#include "item/ItemService.h"
#include "world/WorldService.h"

TEST(String, CapacityGrowsInStepsOf48AndLengthStopsAtTheFirstZero) {
    String s;
    EXPECT_EQ(s.str_Capacity(), 48);
    EXPECT_EQ(s.str_Length(), 0);
    EXPECT_STREQ(s.str_Text(), "");

    struct Case {
        size_t length;
        int32_t capacity;
    } cases[] = {{47, 48}, {48, 96}, {95, 96}, {96, 144}, {200, 240}};
    for (const Case& c : cases) {
        String t;
        t = std::string(c.length, 'x').c_str();
        EXPECT_EQ(t.str_Capacity(), c.capacity) << c.length;
        EXPECT_EQ(t.str_Length(), int32_t(c.length));
    }

    String big(std::string(100, 'y').c_str());
    big = "short";                       // a shorter text keeps the capacity
    EXPECT_EQ(big.str_Capacity(), 144);
    EXPECT_EQ(big.str_Length(), 5);
    EXPECT_STREQ(big.str_Text(), "short");

    String copy = big;
    String other;
    other = copy;
    other = *&other;  // assigned to itself
    EXPECT_TRUE(other == big);
    EXPECT_STREQ(other.str_Text(), "short");
}

TEST(String, UpperCasingAndEqualityKeepDoubleByteCharactersWhole) {
    // \xB0\x61 is one double-byte character: its trail byte 'a' stays.
    String s("ab\xB0\x61z");
    s.str_MakeUpper();
    EXPECT_STREQ(s.str_Text(), "AB\xB0\x61Z");
    EXPECT_TRUE(String("\xC7\xD1\xB1\xDB") == String("\xC7\xD1\xB1\xDB"));
    EXPECT_FALSE(String("\xC7\xD1") == String("\xC7\xD2"));
    EXPECT_FALSE(String("Abc") == String("abc"));
}

namespace {

// What the last notice carried. traced is the innermost name on the call trace at that moment,
// which tells which function sent it.
struct Notice {
    const void* target = nullptr;
    std::string text;
    std::string traced;
} g_notice;

// The world's notice and the item cells' id, as their subsystems give them.
class RecordingWorld : public WorldService {
public:
    void so_ply_Notice(OrvelObjectClass::OrvelObject& target, const char* text) override {
        g_notice.target = &target;
        g_notice.text = text;
        g_notice.traced = g_StackStruct.depth ? g_StackStruct.names[g_StackStruct.depth - 1].load() : "";
    }
};
class CellIds : public item::Service {
public:
    // Reads the id from the first four bytes at the cell's address, so a plain uint32_t can pose
    // as a cell.
    bool iic_ItemId(const ItemInventoryCell& cell, uint32_t* id) override {
        *id = *reinterpret_cast<const uint32_t*>(&cell);
        return true;
    }
};

} // namespace

TEST(StringMaker, AppendsWholeTextsWhileTheyFitWithTheirTerminator) {
    // A piece is taken only if size + length + 1 stays below 1024. The longest text is therefore
    // 1022 characters, and a refused piece leaves the earlier text as it was.
    StringMaker::Maker m;
    m.mk_Reset();
    std::string thousand(1000, 'a');
    m << thousand.c_str();
    m << std::string(30, 'b').c_str();                 // refused whole
    EXPECT_EQ(m.mk_Size(), 1000u);
    EXPECT_EQ(std::string(m.mk_Text()), thousand);
    m << std::string(23, 'c').c_str();                 // 1000 + 23 + 1 = 1024: no
    EXPECT_EQ(m.mk_Size(), 1000u);
    m << std::string(22, 'c').c_str();                 // 1023: yes
    EXPECT_EQ(m.mk_Size(), 1022u);
    m << 'x';                                          // 1022 + 2 = 1024: no
    EXPECT_EQ(m.mk_Size(), 1022u);

    m.mk_Reset();
    Name3 map("Rou_Field012");
    // The null text adds nothing and does not end the chain.
    m << "map " << &map << ' ' << -42 << static_cast<const char*>(nullptr);
    EXPECT_STREQ(m.mk_Text(), "map Rou_Field012 -42");
}

TEST(StringMaker, FinisherSendsTheTextAndCellsWriteTheirItemId) {
    RecordingWorld world;
    CellIds cells;
    WorldService::Install(&world);
    item::Install(&cells);
    uint32_t fakeCell = 1234;
    // Only its address is passed on; heap storage, so the sanitizer sees no
    // object smaller than the type the reference names.
    std::vector<unsigned char> fakeObject(1 << 16);
    auto& object = *reinterpret_cast<OrvelObjectClass::OrvelObject*>(fakeObject.data());

    StringMaker::Maker& m = StringMaker::g_Maker;
    // g_Maker keeps its text between uses, so it is emptied before a new message.
    m.mk_Reset();
    m << "item " << reinterpret_cast<const ItemInventoryCell*>(&fakeCell) << StringMaker::Finisher(object);
    EXPECT_EQ(g_notice.target, fakeObject.data());
    EXPECT_EQ(g_notice.text, "item 1234");
    EXPECT_EQ(g_notice.traced, "StringMaker::Maker::operator <<(Finisher &fin)");
    EXPECT_STREQ(m.mk_Text(), "item 1234");            // the finisher appends nothing

    // world and cells live on this test's stack, so the services must let go of them before it
    // returns.
    WorldService::Install(nullptr);
    item::Install(nullptr);
}

TEST(NameRange, CountsTrailingDigitsWithCarryUpToTheLastName) {
    NameRange r;
    r.nr_Init("Gate008", "Gate011");
    r.nr_Reset();
    // After nr_Reset the current name is a '-' marker; the first nr_Next moves to the first name
    // itself.
    EXPECT_EQ(r.nr_Current()[0], '-');
    std::string seen;
    while (r.nr_Next()) seen += std::string(r.nr_Current()) + ",";
    EXPECT_EQ(seen, "Gate008,Gate009,Gate010,Gate011,");

    // A99 is returned first. The next step turns both nines to 0 and carries into 'A', which
    // becomes 0 as well, and with no character left the count ends at "000" without meeting B00.
    r.nr_Init("A99", "B00");                           // the carry runs into the letter
    r.nr_Reset();
    ASSERT_TRUE(r.nr_Next());
    EXPECT_FALSE(r.nr_Next());                         // past the first character
    EXPECT_STREQ(r.nr_Current(), "000");

    // Such a name looks like the marker set by nr_Reset. If it were taken for one, nr_Next would
    // start over each time, so the limit of 10 keeps the loop finite.
    r.nr_Init("-01", "-02");                           // a first name starting with '-'
    r.nr_Reset();
    int steps = 0;
    while (r.nr_Next() && steps < 10) ++steps;
    EXPECT_EQ(steps, 2);
}
