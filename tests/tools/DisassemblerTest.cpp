// What cogdis writes for single longs: exact statement and line text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/Disassembler.h"

namespace {

struct StatementCase {
    uint32_t word;
    const char* statement;
};

// clang-format off
const StatementCase statementCases[] = {
    {0x00000000, "nop"},
    {0x02000000, "nop wz"},
    {0x00800000, "nop wr"},
    {0x003C0000, "wrbyte $000, $000"},       // a nop runs never; this one writes
    {0x00300000, "if_c wrbyte $000, $000"},
    {0x00BC0000, "rdbyte $000, $000"},
    {0x08BC0604, "rdlong $003, $004"},
    {0x087C0604, "wrlong $003, #$004"},
    {0x04000604, "long $04000604"},          // never runs: data
    {0xA0BC0604, "mov $003, $004"},
    {0xA0FC0600, "mov $003, #$000"},
    {0xA03C0604, "mov $003, $004 nr"},
    {0x873C0604, "cmp $003, $004 wz wc"},
    {0x84BC0604, "sub $003, $004"},
    {0x603C0604, "test $003, $004"},
    {0x60BC0604, "and $003, $004"},
    {0xCC3C0604, "cmpx $003, $004"},
    {0xCCBC0604, "subx $003, $004"},
    {0xC43C0604, "cmpsx $003, $004"},
    {0xDCBC0604, "subsx $003, $004"},
    {0xDC3C0604, "subsx $003, $004 nr"},
    {0xC0BC0202, "cmps $001, $002 wr"},
    {0xB4BC0604, "negnc $003, $004"},
    {0xACBC0604, "absneg $003, $004"},
    {0xF03C0604, "waitpeq $003, $004"},
    {0xF8FC0604, "waitcnt $003, #$004"},
    {0xFFFFFFFF, "waitvid $1FF, #$1FF wz wc wr"},
    // The jump family: R and DEST decide.
    {0x5C7C0000, "ret"},
    {0x5C7C0010, "jmp #$010"},
    {0x5C3C0010, "jmp $010"},
    {0x5CBC0010, "jmpret $000, $010"},
    {0x5CFC3410, "jmpret $01A, #$010"},      // what call #fn assembles to
    {0x5C7C3410, "jmpret $01A, #$010 nr"},
    {0x5CFC0000, "jmpret $000, #$000"},
    {0x5E7C0000, "ret wz"},
    // Hub operations by name while I is set and SRC names one.
    {0x0C7C0A00, "clkset $005"},
    {0x0CFC0A00, "clkset $005 wr"},
    {0x0CFC0A01, "cogid $005"},
    {0x0C7C0A01, "cogid $005 nr"},
    {0x0C7C0A02, "coginit $005"},
    {0x0C7C0A03, "cogstop $005"},
    {0x0CFC0A04, "locknew $005"},
    {0x0C7C0A05, "lockret $005"},
    {0x0D7C0A06, "lockset $005 wc"},
    {0x0C7C0A07, "lockclr $005"},
    {0x0C7C0A08, "hubop $005, #$008"},
    {0x0C3C0A01, "hubop $005, $001"},
    // No instruction has INSTR 000100 to 000111.
    {0x10000000, "long $10000000"},
    {0x1FFFFFFF, "long $1FFFFFFF"},
};
// clang-format on

class StatementTest : public testing::TestWithParam<StatementCase> {};

TEST_P(StatementTest, RendersTheNaturalStatement) {
    EXPECT_EQ(Disassembler::Statement(GetParam().word), GetParam().statement);
}

INSTANTIATE_TEST_SUITE_P(Longs, StatementTest, testing::ValuesIn(statementCases));

// One name per condition code; if_always is never written, and a long that
// never runs is data.
TEST(Disassembler, NamesEveryConditionCode) {
    const char* const names[16] = {
        "",       "if_a ",       "if_z_and_nc ", "if_nc ",      "if_nz_and_c ",
        "if_nz ", "if_z_ne_c ",  "if_nz_or_nc ", "if_z_and_c ", "if_z_eq_c ",
        "if_z ",  "if_z_or_nc ", "if_c ",        "if_nz_or_c ", "if_be ",
        ""};
    const uint32_t mov = 0xA0800604; // mov $003, $004 with condition 0000
    EXPECT_EQ(Disassembler::Statement(mov), "long $A0800604");
    for (uint32_t code = 1; code < 16; ++code)
        EXPECT_EQ(Disassembler::Statement(mov | code << 18),
                  std::string(names[code]) + "mov $003, $004")
            << "condition " << code;
}

TEST(Disassembler, LineCarriesHubAddressCogAddressAndLong) {
    EXPECT_EQ(Disassembler::Line(0x20, 0xA0BC0604),
              "        mov $003, $004                   ; hub $0020  cog $000  $A0BC0604");
    EXPECT_EQ(Disassembler::Line(0x7FFC, 0x10000000),
              "        long $10000000                   ; hub $7FFC  cog $1FF7  $10000000");
    // A statement longer than the column keeps one blank before the comment.
    EXPECT_EQ(Disassembler::Line(0x24, 0xFFFBFFFF),
              "        if_be waitvid $1FF, #$1FF wz wc wr ; hub $0024  cog $001  $FFFBFFFF");
}

TEST(Disassembler, ByteLineListsTheLastBytes) {
    const uint8_t bytes[] = {0x01, 0xAB, 0x00};
    EXPECT_EQ(Disassembler::ByteLine(0x24, bytes, 3),
              "        byte $01, $AB, $00               ; hub $0024  cog $001");
    EXPECT_EQ(Disassembler::ByteLine(0x24, bytes, 1),
              "        byte $01                         ; hub $0024  cog $001");
}

} // namespace
