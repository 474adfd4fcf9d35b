#include "tools/Disassembler.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "asm/frontend/Effect.h"
#include "asm/frontend/Precondition.h"
#include "isa/InstructionTable.h"

namespace {

using namespace InstructionWord;

constexpr uint32_t ConditionCode(uint32_t word) {
    return (word & CON_MASK) >> CON_SHIFT;
}
constexpr uint32_t DestinationField(uint32_t word) {
    return (word >> DEST_SHIFT) & FIELD_MASK;
}
constexpr uint32_t SourceField(uint32_t word) {
    return word & FIELD_MASK;
}

uint32_t NamedConditionCode(const char* name) {
    const Precondition* condition = Precondition::Find(name);
    return condition ? condition->bits >> CON_SHIFT : 0;
}

// The condition an instruction gets when its line names none.
uint32_t DefaultConditionCode(const InstructionRow& row) {
    static const uint32_t never = NamedConditionCode("if_never");
    static const uint32_t always = NamedConditionCode("if_always");
    return row.instructionClass == INSTRUCTION_NOP ? never : always;
}

// SRC of an instruction without a source operand.
uint32_t FixedSource(const InstructionRow& row) {
    return row.instructionClass == INSTRUCTION_HUB ? row.hubOperation : 0;
}

// The name written for each condition code: the shortest of its names, and of
// equally short ones the last registered, which names the flags (if_z, if_nc)
// rather than the comparison (if_e, if_ae).
const std::array<const char*, 16>& ConditionNames() {
    static const std::array<const char*, 16> names = [] {
        std::array<const char*, 16> chosen{};
        for (int i = 0; i < preconditionCount; ++i) {
            const PreconditionRow& row = preconditionTable[i];
            const char*& name = chosen[row.code & 0xF];
            if (!name || std::strlen(row.name) <= std::strlen(name))
                name = row.name;
        }
        return chosen;
    }();
    return names;
}

const char* EffectName(uint32_t mask, bool setsBit) {
    for (int i = 0; i < effectCount; ++i)
        if (effectTable[i].mask == mask && effectTable[i].setsBit == setsBit)
            return effectTable[i].name;
    return nullptr;
}

// Whether a line using `row` can produce `word`. Z, C, R and the condition
// can always be given on the line; I, DEST and SRC are fixed for a row that
// has no operand for them. A call's DEST comes from its return label, which a
// single line cannot name, so call never reproduces a long.
bool Reproduces(const InstructionRow& row, uint32_t word) {
    if ((word & INSTR_MASK) != row.opcode || row.instructionClass == INSTRUCTION_CALL)
        return false;
    bool immediate = (word & I_BIT) != 0;
    if (row.forceImmediate && !immediate)
        return false;
    if (!row.hasSource &&
        (SourceField(word) != FixedSource(row) || immediate != row.forceImmediate))
        return false;
    return row.hasDestination || DestinationField(word) == 0;
}

// Lower is more natural. In order: a hub operation by its name; a row whose
// default condition is the long's (nop only for if_never), then rows that
// take a prefix normally; a row whose default R bit is the long's (sub rather
// than cmp wr); the row with fewer operands (ret rather than jmp #$000).
std::tuple<int, int, int, int> Rank(const InstructionRow& row, uint32_t word) {
    static const uint32_t always = NamedConditionCode("if_always");
    uint32_t defaultCondition = DefaultConditionCode(row);
    int conditionCost = ConditionCode(word) == defaultCondition ? 0
                        : defaultCondition == always            ? 1
                                                                : 2;
    bool result = (word & R_BIT) != 0;
    return {row.instructionClass == INSTRUCTION_HUB ? 0 : 1, conditionCost,
            result == row.writesResult ? 0 : 1, int(row.hasDestination) + int(row.hasSource)};
}

const InstructionRow* BestRow(uint32_t word) {
    const InstructionRow* best = nullptr;
    std::tuple<int, int, int, int> bestRank;
    for (size_t i = 0; i < instructionCount; ++i) {
        const InstructionRow& row = instructionTable[i];
        if (!Reproduces(row, word))
            continue;
        auto rank = Rank(row, word);
        if (!best || rank < bestRank) {
            best = &row;
            bestRank = rank;
        }
    }
    return best;
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "$%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string Operands(const InstructionRow& row, uint32_t word) {
    std::string text;
    if (row.hasDestination)
        text += Hex(DestinationField(word), 3);
    if (row.hasSource) {
        if (!text.empty())
            text += ", ";
        if (word & I_BIT)
            text += '#';
        text += Hex(SourceField(word), 3);
    }
    return text;
}

void AppendEffect(std::string& text, uint32_t mask, bool setsBit) {
    if (const char* name = EffectName(mask, setsBit)) {
        text += ' ';
        text += name;
    }
}

// Z and C are clear unless the line sets them; R starts at the row's default.
std::string Effects(const InstructionRow& row, uint32_t word) {
    std::string text;
    if (word & Z_BIT)
        AppendEffect(text, Z_BIT, true);
    if (word & C_BIT)
        AppendEffect(text, C_BIT, true);
    bool result = (word & R_BIT) != 0;
    if (result != row.writesResult)
        AppendEffect(text, R_BIT, result);
    return text;
}

// Statement column width in a listing line, so the comments line up.
constexpr size_t STATEMENT_WIDTH = 40;
const char* const INDENT = "        ";

std::string WithComment(const std::string& statement, const std::string& comment) {
    std::string line = INDENT + statement;
    if (line.size() < STATEMENT_WIDTH)
        line.append(STATEMENT_WIDTH - line.size(), ' ');
    return line + " ; " + comment;
}

std::string AddressComment(uint32_t hubAddress) {
    return "hub " + Hex(hubAddress, 4) + "  cog " +
           Hex((hubAddress - Disassembler::COG_BASE) / 4, 3);
}

// A long that no instruction reproduces is data, and so is one that would
// need if_never: the cog never executes it, so it is a value kept among the
// code. Only nop itself, whose default is never, stays an instruction.
bool IsData(const InstructionRow* row, uint32_t word) {
    static const uint32_t never = NamedConditionCode("if_never");
    return !row || (ConditionCode(word) == never && DefaultConditionCode(*row) != never);
}

} // namespace

std::string Disassembler::Statement(uint32_t word) {
    const InstructionRow* row = BestRow(word);
    if (IsData(row, word))
        return "long " + Hex(word, 8);
    std::string text;
    uint32_t condition = ConditionCode(word);
    if (condition != DefaultConditionCode(*row)) {
        text += ConditionNames()[condition];
        text += ' ';
    }
    text += row->mnemonic;
    std::string operands = Operands(*row, word);
    if (!operands.empty())
        text += ' ' + operands;
    return text + Effects(*row, word);
}

std::string Disassembler::Line(uint32_t hubAddress, uint32_t word) {
    return WithComment(Statement(word), AddressComment(hubAddress) + "  " + Hex(word, 8));
}

std::string Disassembler::ByteLine(uint32_t hubAddress, const uint8_t* bytes, uint32_t count) {
    std::string statement = "byte";
    for (uint32_t i = 0; i < count; ++i)
        statement += (i == 0 ? " " : ", ") + Hex(bytes[i], 2);
    return WithComment(statement, AddressComment(hubAddress));
}
