/*
 * Checks the registry of single-letter switches: its order, the bit each option owns in a mask,
 * and lookup by letter.
 */
#include "asm/frontend/AsmBoolOption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsmBoolOption, RegistryHoldsTheTenOptionsWithBitsInDeclarationOrder) {
    const auto& registry = AsmBoolOption::Registry();
    ASSERT_EQ(registry.size(), 10u);
    std::string letters;
    // The bit doubles with each entry, so `N` owns 1, `q` 2, `v` 4 and the tenth, `W`, 512.
    // Inserting an option in the middle shifts the bits after it.
    uint32_t expectedBit = 1;
    for (const AsmBoolOption* option : registry) {
        letters += option->letter;
        EXPECT_EQ(option->bit, expectedBit) << option->letter;
        expectedBit <<= 1;
    }
    EXPECT_EQ(letters, "NqvZXSlGwW");
    EXPECT_STREQ(registry[0]->description, "Case insensitive labels");
    EXPECT_STREQ(registry[5]->description, "Do not add system include path");
}

TEST(AsmBoolOption, FindByLetterIsCaseSensitive) {
    EXPECT_EQ(AsmBoolOption::Find('q'), &optionQuiet);
    EXPECT_EQ(AsmBoolOption::Find('X'), &optionDumpSymbols);
    EXPECT_EQ(AsmBoolOption::Find('Q'), nullptr);
    EXPECT_EQ(AsmBoolOption::Find('o'), nullptr);
    // Other bits in the mask must not matter: 4 | 2 contains verbose, 2 alone does not.
    EXPECT_TRUE(optionVerbose.IsSetIn(optionVerbose.bit | optionQuiet.bit));
    EXPECT_FALSE(optionVerbose.IsSetIn(optionQuiet.bit));
}

} // namespace
