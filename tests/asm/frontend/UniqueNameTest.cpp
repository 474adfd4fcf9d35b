#include <gtest/gtest.h>

#include "asm/frontend/SymbolTable.h"

// The counter is one for the whole program, so this file holds one test: its
// names are the first the program makes.
TEST(UniqueName, CountsAcrossCallsAndTablesAndSkipsNamesInUse) {
    SymbolTable table(true);
    EXPECT_EQ(table.UniqueName("L"), "L00000001");
    EXPECT_EQ(table.UniqueName("L"), "L00000002");
    table.Define(SYMBOL_LABEL, "L00000004", Value::Int(0), nullptr);
    EXPECT_EQ(table.UniqueName("L"), "L00000003");
    EXPECT_EQ(table.UniqueName("L"), "L00000005");
    SymbolTable other(false);
    other.Define(SYMBOL_LABEL, "LOOP00000006", Value::Int(0), nullptr);
    EXPECT_EQ(other.UniqueName("loop"), "loop00000007"); // case rule of the table
    EXPECT_EQ(table.UniqueName("loop"), "loop00000008");
    // A prefix too long for the text limit is cut so that the digits stay:
    // every name still differs from the one before.
    EXPECT_EQ(table.UniqueName(std::string(1020, 'p').c_str()),
              std::string(1015, 'p') + "00000009");
    const std::string longest = table.UniqueName(std::string(1023, 'q').c_str());
    EXPECT_EQ(longest, std::string(1015, 'q') + "0000000A");
    table.Define(SYMBOL_LABEL, longest.c_str(), Value::Int(0), nullptr);
    EXPECT_EQ(table.UniqueName(std::string(1023, 'q').c_str()),
              std::string(1015, 'q') + "0000000B");
}
