#include "asm/frontend/TextPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A text is found again by its bytes alone, whatever else the pool holds:
// equal bytes give one pointer, any difference (a byte, the length, a NUL
// inside) another, and each keeps its exact bytes and length.
TEST(TextPool, EqualBytesGiveOnePointerAndKeepTheirLength) {
    const std::string withNul("a\0b", 3);
    const std::vector<std::string> texts = {"",     "mov",   "MOV", "mo",
                                            "movs", withNul, "a",   std::string(1023, 'x')};
    std::vector<const char*> first;
    for (const std::string& text : texts)
        first.push_back(TextPool::Intern(text.data(), text.size()));
    // Enough other texts to make the table grow several times in between.
    for (int i = 0; i < 20000; ++i) {
        const std::string filler = "filler" + std::to_string(i);
        TextPool::Intern(filler.data(), filler.size());
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const char* again = TextPool::Intern(texts[i].data(), texts[i].size());
        EXPECT_EQ(again, first[i]) << i;
        EXPECT_EQ(TextPool::LengthOf(again), texts[i].size()) << i;
        EXPECT_EQ(std::string(again, TextPool::LengthOf(again)), texts[i]) << i;
        EXPECT_EQ(again[texts[i].size()], '\0') << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(first[j], first[i]) << j << " " << i;
    }
}

// After ReleaseAll a text is interned afresh: short words too (they are
// also found through a table of recent ones, which must forget them).
TEST(TextPool, ReleaseAllForgetsEveryText) {
    for (const char* text : {"r0", "a_longer_label_name"})
        TextPool::Intern(text, std::strlen(text));
    TextPool::ReleaseAll();
    for (const char* text : {"r0", "a_longer_label_name"}) {
        const char* again = TextPool::Intern(text, std::strlen(text));
        EXPECT_STREQ(again, text);
        EXPECT_EQ(TextPool::LengthOf(again), std::strlen(text));
        EXPECT_EQ(TextPool::Intern(text, std::strlen(text)), again);
    }
}

} // namespace
