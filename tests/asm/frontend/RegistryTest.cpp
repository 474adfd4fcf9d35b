/*
 * Checks three lookup tables: keywords mapped to directives, condition names and effect names.
 * Keywords are registered by the tests themselves and must be looked up in lower case, while the
 * other two come already filled and ignore case. Keyword entries are not removed between tests, so
 * each test uses names of its own.
 */
#include <gtest/gtest.h>

#include "asm/frontend/Effect.h"
#include "asm/frontend/KeywordTable.h"
#include "asm/frontend/Precondition.h"

namespace {

int keywordA, keywordB;
Directive* const first = reinterpret_cast<Directive*>(&keywordA);
Directive* const second = reinterpret_cast<Directive*>(&keywordB);

TEST(KeywordTable, FindsOnlyTheLowerCaseSpelling) {
    // Registration folds the name to lower case but lookup does not, so a caller has to fold its
    // text first.
    KeywordTable::Register("Jmpx", first);
    EXPECT_EQ(KeywordTable::Find("jmpx"), first);
    EXPECT_EQ(KeywordTable::Find("Jmpx"), nullptr);
    EXPECT_EQ(KeywordTable::Find("JMPX"), nullptr);
    EXPECT_EQ(KeywordTable::Find("jmp"), nullptr);
    EXPECT_EQ(KeywordTable::Find(nullptr), nullptr);
    EXPECT_EQ(KeywordTable::Find(""), nullptr);
}

TEST(KeywordTable, LaterRegistrationHidesEarlier) {
    KeywordTable::Register("twice", first);
    KeywordTable::Register("twice", second);
    EXPECT_EQ(KeywordTable::Find("twice"), second);
}

TEST(KeywordTable, ComparesNamesNotJustHashes) {
    // sym4355 and sym36659 have the same 32-bit lookup2 hash.
    KeywordTable::Register("sym4355", first);
    // With both names hashing alike, a lookup that stopped at the hash would return `first` here.
    EXPECT_EQ(KeywordTable::Find("sym36659"), nullptr);
    EXPECT_EQ(KeywordTable::Find("sym4355"), first);
}

TEST(Precondition, HoldsThe32NamesInRegistrationOrder) {
    const std::vector<Precondition*>& all = Precondition::All();
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(all.front()->name, "if_never");
    EXPECT_EQ(all.front()->bits, 0u);
    EXPECT_EQ(all[1]->name, "if_a");
    EXPECT_EQ(all[3]->name, "if_nz_and_nc");
    EXPECT_EQ(all.back()->name, "if_always");
    EXPECT_EQ(all.back()->bits, 0x003C0000u);
    // Codes never fall back along the table, and every code 0..15 has a name.
    uint32_t seen = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(all[i]->bits, all[i - 1]->bits) << all[i]->name;
        }
        // Nothing may lie outside bits 18 to 21, which also keeps the shift count on the next line
        // between 0 and 15.
        EXPECT_EQ(all[i]->bits & ~0x003C0000u, 0u);
        seen |= 1u << (all[i]->bits >> 18);
        EXPECT_EQ(Precondition::Find(all[i]->name.c_str()), all[i]);
    }
    EXPECT_EQ(seen, 0xFFFFu);
}

TEST(Precondition, FindIgnoresCase) {
    const Precondition* z = Precondition::Find("if_z");
    ASSERT_NE(z, nullptr);
    // Code 0xA shifted left by 18, the same value as for its alias `if_e`.
    EXPECT_EQ(z->bits, 0x00280000u);
    EXPECT_EQ(Precondition::Find("IF_Z"), z);
    EXPECT_EQ(Precondition::Find("If_Z"), z);
    EXPECT_EQ(Precondition::Find("if_e")->bits, 0x00280000u);
    EXPECT_EQ(Precondition::Find("if_c_or_z")->bits, 0x00380000u);
    EXPECT_EQ(Precondition::Find("if_zz"), nullptr);
    EXPECT_EQ(Precondition::Find(nullptr), nullptr);
}

TEST(Effect, FindIgnoresCaseAndReturnsTheTableEntry) {
    struct Case {
        const char* name;
        uint32_t mask;
        bool setsBit;
    };
    // The effects form three pairs, each sharing one mask: one name sets the bit and the other
    // clears it.
    const Case cases[] = {{"WZ", 0x02000000, true}, {"nz", 0x02000000, false},
                          {"Wc", 0x01000000, true}, {"nc", 0x01000000, false},
                          {"wr", 0x00800000, true}, {"NR", 0x00800000, false}};
    for (const Case& c : cases) {
        const Effect* effect = Effect::Find(c.name);
        ASSERT_NE(effect, nullptr) << c.name;
        EXPECT_EQ(effect->mask, c.mask) << c.name;
        EXPECT_EQ(effect->setsBit, c.setsBit) << c.name;
    }
    EXPECT_EQ(Effect::Find("wz")->name, "wz");
    EXPECT_EQ(Effect::Find("wx"), nullptr);
    // Too short and too long names both fail, so the whole name has to match, not a prefix.
    EXPECT_EQ(Effect::Find("w"), nullptr);
    EXPECT_EQ(Effect::Find("wzz"), nullptr);
    EXPECT_EQ(Effect::Find(nullptr), nullptr);
    ASSERT_EQ(Effect::All().size(), 6u);
    EXPECT_EQ(Effect::All().front()->name, "wr");
    EXPECT_EQ(Effect::All().back()->name, "nz");
}

} // namespace
