/*
 * Checks the symbol table by the text its dump prints, the pointers and indexes its lookups give,
 * and the order its symbols keep. Each test builds its own table, with the constructor flag
 * choosing whether names are case-sensitive, then defines, finds, redefines or removes symbols.
 * Symbols are compared by pointer, because a redefinition must hand back the same object. The name
 * mov is registered as a keyword during static initialization, and the test of valid names depends
 * on it.
 */
#include <gtest/gtest.h>

#include "asm/frontend/KeywordTable.h"
#include "asm/frontend/SymbolTable.h"

namespace {

int movKeyword;
// The comma operator drops Register's result and yields true, so the call can run as the
// initializer of a constant.
const bool movRegistered =
    (KeywordTable::Register("mov", reinterpret_cast<Directive*>(&movKeyword)), true);

std::string DumpText(const SymbolTable& table, int indent = 0, const char* title = nullptr) {
    testing::internal::CaptureStdout();
    table.Dump(indent, title);
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> Names(const SymbolTable& table) {
    std::vector<std::string> names;
    for (int i = 0; i < table.Count(); ++i)
        names.push_back(table.At(i)->name);
    return names;
}

TEST(SymbolTable, DumpsLabelsWithTheirLocals) {
    SymbolTable table(true);
    SymbolTable::Symbol* start = table.Define(SYMBOL_LABEL, "start", Value::Int(0x20), nullptr);
    SymbolTable::Locals(start)->Define(SYMBOL_LABEL, "loop", Value::Int(0x28), nullptr);
    // 0x20 prints as 32 $00000020, and a local is indented three spaces deeper than its label.
    EXPECT_EQ(DumpText(table), "Dumping Symbol Table ...\n"
                               "   start = <int> 32 $00000020\tLABEL\n"
                               "   Local Symbols ...\n"
                               "      loop = <int> 40 $00000028\tLABEL\n");
}

TEST(SymbolTable, DumpsEveryValueAndSymbolType) {
    SymbolTable table(true);
    table.Define(SYMBOL_CONSTANT, "none", Value(), nullptr);
    table.Define(SYMBOL_CONSTANT, "later", Value::Unresolved(), nullptr);
    // In hex -1 takes all 64 bits, so sixteen digits appear; eight is a minimum width, not a
    // limit.
    table.Define(SYMBOL_VARIABLE, "neg", Value::Int(-1), nullptr);
    Value real;
    real.type = VALUE_FLOAT;
    real.real = 1.5;
    table.Define(SYMBOL_CONSTANT, "real", real, nullptr);
    table.Define(SYMBOL_MACRO, "twice", Value::String("body"), nullptr);
    Value odd;
    // Dump has no name for value type 9 or symbol type 7, so this entry reaches both fallback
    // texts.
    odd.type = 9;
    table.Define(7, "odd", odd, nullptr);
    EXPECT_EQ(DumpText(table, 2, "Globals"), "  Globals ...\n"
                                             "     none = <no value>\tCONSTANT\n"
                                             "     later = <unresolved value>\tCONSTANT\n"
                                             "     neg = <int> -1 $ffffffffffffffff\tVARIABLE\n"
                                             "     real = <float> 1.500000\tCONSTANT\n"
                                             "     twice = <string> body\tMACRO\n"
                                             "     odd = <unknown type>\t\tUNKNOWN\n");
}

TEST(SymbolTable, DumpOfAnEmptyTableIsTheHeader) {
    SymbolTable table(true);
    EXPECT_EQ(DumpText(table), "Dumping Symbol Table ...\n");
}

TEST(SymbolTable, CaseInsensitiveTableKeepsTheFirstSpelling) {
    SymbolTable table(false);
    SymbolTable::Symbol* loop = table.Define(SYMBOL_LABEL, "Loop", Value::Int(0x20), nullptr);
    EXPECT_EQ(table.Find("LOOP"), loop);
    // The second spelling finds the existing symbol, so its value becomes 0x24 (36 in the dump)
    // while the stored name stays Loop.
    EXPECT_EQ(table.Define(SYMBOL_LABEL, "loop", Value::Int(0x24), nullptr), loop);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(DumpText(table), "Dumping Symbol Table ...\n"
                               "   Loop = <int> 36 $00000024\tLABEL\n");
    // A locals table follows the case rule of the table holding its label.
    SymbolTable* locals = SymbolTable::Locals(loop);
    EXPECT_FALSE(locals->CaseSensitive());
    EXPECT_EQ(SymbolTable::Locals(loop), locals);
}

TEST(SymbolTable, CaseSensitiveTableKeepsSpellingsApart) {
    SymbolTable table(true);
    SymbolTable::Symbol* upper = table.Define(SYMBOL_LABEL, "Loop", Value::Int(1), nullptr);
    table.Define(SYMBOL_LABEL, "loop", Value::Int(2), nullptr);
    table.Define(SYMBOL_LABEL, "next", Value::Int(3), nullptr);
    EXPECT_EQ(table.IndexOf("loop"), 1);
    EXPECT_EQ(table.Find("LOOP"), nullptr);
    EXPECT_TRUE(SymbolTable::Locals(upper)->CaseSensitive());
    // Removing index 1 closes the gap: next moves from 2 to 1, so an index held across a removal
    // may name another symbol.
    table.Remove("loop");
    EXPECT_EQ(table.Find("loop"), nullptr);
    EXPECT_EQ(table.Find("Loop"), upper);
    EXPECT_EQ(table.IndexOf("loop"), -1);
    EXPECT_EQ(table.IndexOf("next"), 1);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"Loop", "next"}));
    table.Remove("absent");
    table.Remove(nullptr);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"Loop", "next"}));
}

TEST(SymbolTable, RedefinitionKeepsNameLineLocalsAndPlace) {
    SymbolTable table(true);
    // Only compared, never read through; any distinct non-null address would do.
    AsmLine* definingLine = reinterpret_cast<AsmLine*>(&movKeyword);
    SymbolTable::Symbol* start =
        table.Define(SYMBOL_LABEL, "start", Value::Int(0x20), definingLine);
    table.Define(SYMBOL_CONSTANT, "k", Value::Int(5), nullptr);
    SymbolTable::Locals(start)->Define(SYMBOL_LABEL, "loop", Value::Int(0x28), nullptr);
    EXPECT_EQ(start->table, &table);

    // Type and value are replaced, but the null line passed here does not overwrite the line of
    // the first definition.
    EXPECT_EQ(table.Define(SYMBOL_VARIABLE, "start", Value::Int(0x40), nullptr), start);
    EXPECT_EQ(start->type, SYMBOL_VARIABLE);
    EXPECT_EQ(start->value.integer, 0x40);
    EXPECT_EQ(start->line, definingLine);
    ASSERT_TRUE(start->locals);
    EXPECT_NE(start->locals->Find("loop"), nullptr);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"start", "k"}));
    EXPECT_TRUE(table.Define(SYMBOL_MACRO, "k", Value(), nullptr) != nullptr);
    EXPECT_TRUE(table.IsMacro("k"));
    EXPECT_FALSE(table.IsMacro("start"));
    EXPECT_FALSE(table.IsMacro("absent"));
}

TEST(SymbolTable, ValidNames) {
    struct Case {
        const char* name;
        bool valid;
    };
    // mov fails only because it is a registered keyword, and that match is case-sensitive, so MOV
    // and Mov pass. A digit may follow the first character but not be it.
    const Case cases[] = {{"_x", true},  {"x1", true},   {"MOV", true}, {"Mov", true},
                          {"1x", false}, {"mov", false}, {".x", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SymbolTable::IsValidName(c.name), c.valid) << c.name;
    EXPECT_FALSE(SymbolTable::IsValidName(nullptr));
}

TEST(SymbolTable, ScalesToManySymbolsInDefinitionOrder) {
    SymbolTable table(false);
    const int count = 50000;
    for (int i = 0; i < count; ++i)
        table.Define(SYMBOL_LABEL, ("Label" + std::to_string(i)).c_str(), Value::Int(i), nullptr);
    ASSERT_EQ(table.Count(), count);
    // A stride of 997 samples 51 symbols, from 0 to 49850. Defined as Label0 and looked up as
    // LABEL0, each also goes through the case-insensitive match.
    for (int i = 0; i < count; i += 997) {
        const SymbolTable::Symbol* symbol = table.Find(("LABEL" + std::to_string(i)).c_str());
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->value.integer, i);
        EXPECT_EQ(table.At(i), symbol);
    }
}

// sym4355 and sym36659 have the same 32-bit lookup2 hash (9f8db68d).
TEST(SymbolTable, NamesWithEqualHashesStayTwoSymbols) {
    SymbolTable table(true);
    SymbolTable::Symbol* a = table.Define(SYMBOL_LABEL, "sym4355", Value::Int(1), nullptr);
    // Only the first name exists yet, so a lookup that relied on the hash without comparing the
    // text would return a here.
    EXPECT_EQ(table.Find("sym36659"), nullptr);
    SymbolTable::Symbol* b = table.Define(SYMBOL_LABEL, "sym36659", Value::Int(2), nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(table.Find("sym4355")->value.integer, 1);
    EXPECT_EQ(table.Find("sym36659")->value.integer, 2);
    // Removing one of two colliding names must leave the other reachable.
    table.Remove("sym36659");
    EXPECT_EQ(table.Find("sym4355"), a);
}

TEST(SymbolTable, LocalsOfNoSymbolIsNone) {
    EXPECT_EQ(SymbolTable::Locals(nullptr), nullptr);
}

} // namespace
