#include "core/Strings.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace daReda;

TEST(Strings, DuplicateStringCopies) {
    const char original[] = "Mixed Case";
    char* copy = DuplicateString(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy, "Mixed Case");
    std::free(copy);
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
}

TEST(Strings, DuplicateLowerFoldsEveryByte) {
    char* copy = DuplicateLower("MOV WrLong_1");
    EXPECT_STREQ(copy, "mov wrlong_1");
    std::free(copy);
}

TEST(Strings, ReplaceStringFreesTheOldCopy) {
    char* s = ReplaceString(nullptr, "first");
    EXPECT_STREQ(s, "first");
    s = ReplaceString(s, "second");
    EXPECT_STREQ(s, "second");
    s = ReplaceString(s, s); // replacing with itself keeps the text
    EXPECT_STREQ(s, "second");
    std::free(s);
}
