#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/Names.h"

TEST(Names, FullWidthNameHasNoTerminatorAndEqualsTheCutLongerText) {
    Name3 full("Rou_Field012");            // exactly 12 characters
    Name3 cut("Rou_Field012_and_more");    // cut to 12
    EXPECT_EQ(full, cut);
    EXPECT_EQ(full.fn_Length(), 12u);
    EXPECT_EQ(std::memcmp(full.fn_Bytes, "Rou_Field012", 12), 0);

    Name3 copy = full;                     // copies every word, no terminator needed
    EXPECT_EQ(copy, full);
    EXPECT_STREQ(NameStringRing::nsr_Name3(copy), "Rou_Field012");

    Name5 name("ABCDEFGHIJKLMNOPQRST");    // 20 characters
    char text[21];
    EXPECT_STREQ(name.n5_ToCString(text), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(NameStringRing::nsr_Name5(name), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(Name4ToString(Name4("0123456789abcdefXYZ")), "0123456789abcdef");
    Name8 index("MonsterIndexNameThatIsLongerThan32");
    EXPECT_EQ(std::string(NameStringRing::nsr_Name8(index)), std::string("MonsterIndexNameThatIsLongerThan32", 32));
}

TEST(Names, CompareEveryByteOfTheWidth) {
    EXPECT_NE(Name5("Hero"), Name5("hero"));     // case matters
    EXPECT_NE(Name5("Hero"), Name5("Hero2"));
    EXPECT_EQ(Name5("Hero"), Name5("Hero"));

    Name5 dirty("Hero");
    dirty.fn_Bytes[19] = 'x';                    // garbage after the terminator
    EXPECT_NE(dirty, Name5("Hero"));

    EXPECT_TRUE(Name5().fn_IsEmpty());
    EXPECT_TRUE(Name5("").fn_IsEmpty());
    EXPECT_FALSE(Name3("a").fn_IsEmpty());
}

TEST(Names, LowerCasingLeavesDoubleByteCharactersAlone) {
    // A double-byte character whose trail byte is an upper-case letter is
    // still lower-cased byte by byte: the name operation is not multibyte-aware.
    Name5 name("AbC\xB0\x41Z");
    name.n5_ToLower();
    EXPECT_EQ(Name5("abc\xB0\x61z"), name);
    Name5 high("\xC7\xD1\xB1\xDB");              // bytes above 'Z' stay
    Name5 before = high;
    high.n5_ToLower();
    EXPECT_EQ(high, before);
}

TEST(Names, RingTextStaysValidFor127TakesAndIsReusedByThe128th) {
    const char* first = NameStringRing::nsr_Name3(Name3("first"));
    const char* second = NameStringRing::nsr_Name3(Name3("second"));   // 1 further take
    EXPECT_NE(first, second);
    for (uint32_t i = 0; i < 126; ++i) NameStringRing::nsr_Take();      // 127 further takes
    EXPECT_STREQ(first, "first");
    EXPECT_STREQ(second, "second");
    const char* again = NameStringRing::nsr_Name3(Name3("overwritten")); // the 128th
    EXPECT_EQ(again, first);
    EXPECT_STREQ(first, "overwritten");
}
