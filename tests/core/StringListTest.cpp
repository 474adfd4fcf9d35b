/*
 * Checks that the list owns copies of its strings, keeps their order through insertion and
 * removal, and copies deeply. Indexes start at 0, and one out of range gives null or false.
 */
#include "core/StringList.h"

#include <gtest/gtest.h>
#include <string>

using daReda::StringList;

TEST(StringList, AddStoresCopies) {
    StringList list;
    char text[] = "include";
    EXPECT_EQ(list.Add(text), 0);
    EXPECT_EQ(list.Add("lib"), 1);
    // Changing the caller's buffer must not reach the stored copy.
    text[0] = 'X';
    EXPECT_STREQ(list.String(0), "include");
    EXPECT_STREQ(*list.At(1), "lib");
    EXPECT_EQ(list.String(2), nullptr);
}

TEST(StringList, ClearThenAddHoldsExactlyOneString) {
    StringList list;
    list.Add("a");
    list.Add("b");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add("c"), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.String(0), "c");
}

TEST(StringList, InsertAndRemoveAtKeepOrder) {
    StringList list;
    list.Add("b");
    EXPECT_TRUE(list.Insert(0, "a"));
    // An index equal to the count, here 2, appends.
    EXPECT_TRUE(list.Insert(2, "c"));
    EXPECT_FALSE(list.Insert(9, "z"));
    EXPECT_TRUE(list.RemoveAt(1));
    // Two strings are left after the removal, so index 2 is now out of range.
    EXPECT_FALSE(list.RemoveAt(2));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.String(0), "a");
    EXPECT_STREQ(list.String(1), "c");
}

TEST(StringList, CopiesAreDeepAndNullIsEmpty) {
    StringList list;
    list.Add(nullptr);
    list.Add("x");
    StringList copy(list);
    // Emptying the original first shows that the copy shares no storage with it.
    list.Clear();
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_STREQ(copy.String(0), "");
    EXPECT_STREQ(copy.String(1), "x");
    StringList assigned;
    assigned.Add("old");
    assigned = copy;
    EXPECT_EQ(assigned.Count(), 2);
    EXPECT_STREQ(assigned.String(1), "x");
}
