/*
 * Covers the C-string helpers, whose results the caller releases with std::free, and the
 * case-insensitive helpers for ASCII text. Null input is accepted in the forms tried here.
 */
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
    // Source and old copy are the same memory, so the text must not be freed before it has been
    // duplicated.
    s = ReplaceString(s, s); // replacing with itself keeps the text
    EXPECT_STREQ(s, "second");
    std::free(s);
}

TEST(Strings, LowerCaseFoldsAsciiLettersOnly) {
    EXPECT_EQ(LowerCase("IF_NC_And_Z"), "if_nc_and_z");
    EXPECT_EQ(LowerCase("\xC4\xD6Z"), "\xC4\xD6z"); // bytes above 127 stay in every locale
    EXPECT_EQ(LowerCase(nullptr), "");
}

TEST(Strings, EqualsIgnoringCaseComparesWholeTexts) {
    EXPECT_TRUE(EqualsIgnoringCase("TRUE", "true"));
    EXPECT_TRUE(EqualsIgnoringCase("wz", "WZ"));
    EXPECT_FALSE(EqualsIgnoringCase("tru", "true"));
    EXPECT_FALSE(EqualsIgnoringCase("truex", "true"));
    // The explicit length keeps the NUL and the 'x' in the string; a comparison that stopped at
    // the NUL would call the two equal.
    EXPECT_FALSE(EqualsIgnoringCase(std::string("true\0x", 6), "true")); // an inner NUL is text
    EXPECT_FALSE(EqualsIgnoringCase("true", nullptr));
}
