/*
 * Checks a program image, lays it out in hub RAM and writes the cog code that starts it.
 * CheckBootImage has to pass first, because PlaceBootImage copies without a size check of its own.
 * RecognizeSpinStartup reads the byte code out of hub RAM, so it needs the image placed, and the
 * launch code reads the clock mode from there when it runs.
 */
#include "chip/Boot.h"

#include <cstdio>
#include <cstring>

#include "chip/Chip.h"
#include "isa/InstructionTable.h"
#include "isa/InstructionWord.h"

namespace {

uint32_t Word(const uint8_t* bytes, uint32_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8;
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

// One instruction long from the shared instruction table.
uint32_t Encode(const char* mnemonic, uint32_t dest, uint32_t source, uint32_t effects = 0,
                uint32_t condition = 0xF) {
    using namespace InstructionWord;
    const InstructionRow* row = FindInstructionRow(mnemonic);
    // A hub instruction's source field holds its operation code, so the source passed for clkset
    // or coginit is dropped.
    uint32_t word = row->opcode | condition << CON_SHIFT | (dest & FIELD_MASK) << DEST_SHIFT;
    if (row->instructionClass == INSTRUCTION_HUB)
        source = row->hubOperation;
    word |= source & FIELD_MASK;
    if (row->writesResult)
        word |= R_BIT;
    return word | I_BIT | effects;
}

} // namespace

std::string CheckBootImage(const uint8_t* image, size_t size, bool verifyChecksum) {
    if (size < 16)
        return "image too short (" + std::to_string(size) + " bytes): a header takes 16";
    if (size > Hub::RAM_SIZE)
        return "image too long (" + std::to_string(size) + " bytes): hub RAM holds 32768";
    if (size % 4 != 0)
        return "image size " + std::to_string(size) + " is not a whole number of longs";
    if (Word(image, BootImage::PBASE) != 0x0010)
        return "program base is " + Hex(Word(image, BootImage::PBASE), 4) +
               ", not $0010: not a bootable image";
    if (verifyChecksum) {
        unsigned sum = 0;
        for (size_t i = 0; i < size; ++i)
            sum += image[i];
        // The checksum byte is part of the sum, and just the low eight bits count: a total of
        // $1F14 passes.
        if ((sum & 0xFF) != daReda::ImageFormat::CHECKSUM_TOTAL)
            return "checksum error: the bytes add up to " + Hex(sum & 0xFF, 2) + ", not $14";
    }
    return "";
}

void PlaceBootImage(Hub& hub, const uint8_t* image, size_t size) {
    std::memset(hub.memory, 0, Hub::RAM_SIZE);
    std::memcpy(hub.memory, image, size);
    const uint32_t dbase = Word(image, BootImage::DBASE);
    // The range keeps both longs inside RAM: dbase 8 puts them at 0 and 4, and $8000 at $7FF8 and
    // $7FFC. Below 8 the subtraction would wrap.
    if (dbase >= 8 && dbase <= Hub::RAM_SIZE) {
        hub.Write(2, dbase - 8, daReda::ImageFormat::STACK_MARKER);
        hub.Write(2, dbase - 4, daReda::ImageFormat::STACK_MARKER);
    }
}

void LaunchProgram(uint32_t* code) {
    using namespace InstructionWord;
    // The data registers sit right behind the ten instructions, so adding an instruction means
    // moving them and raising LAUNCH_LONGS.
    enum : uint32_t { MODE = 10, DELAY = 11, INTERPRETER = 12 };
    const uint32_t notZero = 0x5;
    code[0] = Encode("rdword", MODE, BootImage::PBASE);
    code[1] = Encode("cmp", MODE, 0x10, Z_BIT);
    code[2] = Encode("jmp", 0, 2, 0, notZero); // to the shutdown, never taken here
    code[3] = Encode("rdbyte", MODE, BootImage::CLOCK_MODE);
    // Clears the three clock select bits and keeps the oscillator and PLL bits: $6F becomes $68,
    // so the crystal and PLL can settle while the chip runs from RCFAST.
    code[4] = Encode("and", MODE, 0xF8);
    code[5] = Encode("clkset", MODE, 0);
    code[6] = Encode("djnz", DELAY, 6);
    code[7] = Encode("rdbyte", MODE, BootImage::CLOCK_MODE);
    code[8] = Encode("clkset", MODE, 0);
    code[9] = Encode("coginit", INTERPRETER, 0);
    code[MODE] = 0;
    code[DELAY] = BootImage::LAUNCH_DELAY_LOOPS;
    // PAR goes in the upper 14 bits and the code address in the next 14, both without their low
    // two bits. The low four bits stay 0, which names cog 0.
    code[INTERPRETER] = 0x0004u << 16 | (Chip::INTERPRETER_ADDRESS >> 2) << 4;
}

namespace {

// A constant the interpreter pushes, or false for any other byte code.
bool ReadConstant(const Hub& hub, uint32_t& pc, uint32_t& value) {
    const uint8_t code = hub.memory[pc & 0xFFFF];
    pc = (pc + 1) & 0xFFFF;
    switch (code) {
    case 0x34:
    case 0x35:
    case 0x36:
        value = static_cast<uint32_t>(code) - 0x35; // -1, 0, 1
        return true;
    case 0x37: { // packed: 2^(n+1), then optionally minus one and inverted
        const uint8_t mask = hub.memory[pc & 0xFFFF];
        pc = (pc + 1) & 0xFFFF;
        // Mask $03 gives 16, $23 gives 15 and $63 gives $FFFFFFF0. The decrement must come before
        // the inversion.
        value = 2u << (mask & 31);
        if (mask & 0x20)
            value -= 1;
        if (mask & 0x40)
            value = ~value;
        return true;
    }
    case 0x38:
    case 0x39:
    case 0x3A:
    case 0x3B: // 1 to 4 bytes, most significant first
        value = 0;
        for (int i = 0; i <= code - 0x38; ++i) {
            value = value << 8 | hub.memory[pc & 0xFFFF];
            pc = (pc + 1) & 0xFFFF;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

bool RecognizeSpinStartup(const Hub& hub, uint32_t par, int self, SpinStartup& startup,
                          std::string& error) {
    const uint32_t pcurr = hub.Read(1, par + 8);
    uint32_t pc = pcurr;
    uint32_t values[3];
    bool recognised = true;
    // The first byte code that is no constant ends the reading. Values left unset are not used,
    // since the function then returns false.
    for (uint32_t& value : values)
        recognised = recognised && ReadConstant(hub, pc, value);
    recognised = recognised && hub.memory[pc & 0xFFFF] == 0x2C; // COGINIT
    if (!recognised) {
        error = "the Spin byte code at " + Hex(pcurr, 4) +
                " needs the ROM's Spin interpreter, which is not emulated (only the start-up "
                "coginit(cog, code, par) with constant operands is; a ROM image runs the rest)";
        return false;
    }
    // The mask alone would let 8 pass for cog 0, so values above 7 are refused as well; a pushed
    // -1 is among them, being unsigned here.
    if (static_cast<int>(values[0] & 7) != self || values[0] > 7) {
        error = "the Spin start-up at " + Hex(pcurr, 4) + " starts cog " +
                std::to_string(static_cast<int32_t>(values[0])) + " from cog " +
                std::to_string(self) +
                ", after which the ROM's Spin interpreter (not emulated) would run on";
        return false;
    }
    startup.cog = self;
    // coginit takes long addresses, so the low two bits are dropped: $0022 becomes $0020.
    startup.code = values[1] & 0xFFFC;
    startup.par = values[2] & 0xFFFC;
    return true;
}
