// The class-change types a class exchange reads from the use classes: the
// change type, the class's own type and the partner, which exists only
// when exactly one other class shares the change type.
#include <gtest/gtest.h>

#include "foundation/BinaryTableWriter.h"
#include "item/PlayerItemRequests.h"
#include "item/UseClassTypeInfo.h"
#include "tests/foundation/DataBoxTestWorld.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace {

using worldgen::item_rules::UseClass;
using worldgen::item_rules::UseClassRow;

TEST(ClassChangeTypes, PartnerOnlyForATypeOfTwoClasses) {
    databox_test::TestWorld w;
    ASSERT_TRUE(w.Write());
    BinaryTableWriter writer = BinaryTableWriter::For<UseClassTypeInfo>();
    const UseClass rows[] = {{1, {1, 2, 6, 7, 8, 26, 27}},  // every class: not a change type
                             {5, {1, 2}},
                             {13, {6, 7, 8}},
                             {34, {26, 27}},
                             {101, {1}},
                             {102, {2}}};
    for (const UseClass& u : rows) writer.btw_AddRow(UseClassRow(u));
    ASSERT_TRUE(writer.btw_Write(w.Path("UseClassTypeInfo.orv")));
    ASSERT_TRUE(g_UseClassTypeInfo.ucti_TryLoad(w.Path("UseClassTypeInfo.orv").c_str()));

    struct Case {
        uint8_t cls;
        uint32_t change, own;
        uint8_t partner;
    } cases[] = {
        {1, 5, 101, 2}, {2, 5, 102, 1},
        {6, 13, 0, 0},   // three classes share the type: no partner
        {26, 34, 0, 0},  // type 34 has none
        {11, 0, 0, 0},   // no change type at all
        {70, 0, 0, 0},   // past the masks' 64 bits
    };
    for (const Case& c : cases) {
        const item::ObjectOps::ClassChangeTypes t = PlayerItemRequests::ClassTypes(c.cls);
        EXPECT_EQ(t.changeType, c.change) << int(c.cls);
        EXPECT_EQ(t.ownType, c.own) << int(c.cls);
        EXPECT_EQ(t.partner, c.partner) << int(c.cls);
    }
}

} // namespace
