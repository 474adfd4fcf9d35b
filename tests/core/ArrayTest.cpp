#include "core/Array.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using daReda::Array;

namespace {

std::string Joined(const Array<std::string>& array) {
    std::string text;
    for (const std::string& s : array)
        text += s + ",";
    return text;
}

} // namespace

TEST(Array, AddReturnsTheNewIndexAndAtReadsIt) {
    Array<int> array;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(array.Add(i * 3), i);
    EXPECT_EQ(array.Count(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(*array.At(i), i * 3);
}

TEST(Array, AtOutsideTheArrayIsNull) {
    Array<int> array;
    EXPECT_EQ(array.At(0), nullptr);
    array.Add(7);
    EXPECT_EQ(array.At(-1), nullptr);
    EXPECT_EQ(array.At(1), nullptr);
    ASSERT_NE(array.At(0), nullptr);
}

TEST(Array, InsertMovesLaterElementsUp) {
    Array<std::string> array;
    array.Add("b");
    array.Add("d");
    EXPECT_TRUE(array.Insert(0, "a"));
    EXPECT_TRUE(array.Insert(2, "c"));
    EXPECT_TRUE(array.Insert(4, "e")); // at Count(): appends
    EXPECT_EQ(Joined(array), "a,b,c,d,e,");
    EXPECT_FALSE(array.Insert(-1, "x"));
    EXPECT_FALSE(array.Insert(6, "x"));
    EXPECT_EQ(Joined(array), "a,b,c,d,e,");
}

TEST(Array, RemoveAtMovesLaterElementsDownAndIgnoresBadIndices) {
    Array<std::string> array;
    for (const char* s : {"a", "b", "c", "d"})
        array.Add(s);
    EXPECT_FALSE(array.RemoveAt(-1));
    EXPECT_FALSE(array.RemoveAt(4));
    EXPECT_EQ(Joined(array), "a,b,c,d,");
    EXPECT_TRUE(array.RemoveAt(1));
    EXPECT_EQ(Joined(array), "a,c,d,");
    EXPECT_TRUE(array.RemoveAt(2));
    EXPECT_EQ(Joined(array), "a,c,");
}

TEST(Array, StaysUsableAfterClear) {
    Array<std::string> array;
    for (int i = 0; i < 50; ++i)
        array.Add(std::to_string(i));
    array.Clear();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.At(0), nullptr);
    EXPECT_EQ(array.Add("again"), 0);
    EXPECT_EQ(Joined(array), "again,");
}

TEST(Array, CopyIsIndependent) {
    Array<std::string> array;
    array.Add("one");
    Array<std::string> copy(array);
    copy.Add("two");
    *array.At(0) = "changed";
    EXPECT_EQ(Joined(array), "changed,");
    EXPECT_EQ(Joined(copy), "one,two,");
}

TEST(Array, LargeElementsByValueKeepTheirContents) {
    struct Big {
        char text[1024];
        int number;
    };
    Array<Big> array;
    for (int i = 0; i < 300; ++i) {
        Big big{};
        std::snprintf(big.text, sizeof big.text, "token %d", i);
        big.number = i;
        array.Add(big);
    }
    array.Insert(0, *array.At(299));
    EXPECT_STREQ(array.At(0)->text, "token 299");
    EXPECT_STREQ(array.At(150)->text, "token 149");
    EXPECT_EQ(array.At(300)->number, 299);
}
