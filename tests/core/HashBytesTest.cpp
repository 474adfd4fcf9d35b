#include "core/HashBytes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using daReda::HashBytes;

namespace {

// lookup2 written out from its description, step by step on a state array:
// each mix step is "x -= y; x -= z; x ^= z shifted", in this order.
struct MixStep {
    int x, y, z;
    int shift; // positive: right shift of z, negative: left shift
};
const MixStep MIX[] = {
    {0, 1, 2, 13}, {1, 2, 0, -8}, {2, 0, 1, 13},  {0, 1, 2, 12}, {1, 2, 0, -16},
    {2, 0, 1, 5},  {0, 1, 2, 3},  {1, 2, 0, -10}, {2, 0, 1, 15},
};

void ReferenceMix(uint32_t state[3]) {
    for (const MixStep& step : MIX) {
        uint32_t z = state[step.z];
        state[step.x] -= state[step.y];
        state[step.x] -= z;
        state[step.x] ^= step.shift > 0 ? z >> step.shift : z << -step.shift;
    }
}

uint32_t Reference(const std::string& key) {
    uint32_t state[3] = {0x9e3779b9u, 0x9e3779b9u, 0u};
    size_t done = 0;
    for (; key.size() - done >= 12; done += 12) {
        for (size_t i = 0; i < 12; ++i)
            state[i / 4] += uint32_t(uint8_t(key[done + i])) << (8 * (i % 4));
        ReferenceMix(state);
    }
    state[2] += uint32_t(key.size());
    // The third word's lowest byte holds the length, so its tail bytes sit one byte higher.
    for (size_t i = 0; done + i < key.size(); ++i) {
        int lane = int(i % 4) + (i >= 8 ? 1 : 0);
        state[i / 4] += uint32_t(uint8_t(key[done + i])) << (8 * lane);
    }
    ReferenceMix(state);
    return state[2];
}

} // namespace

TEST(HashBytes, MatchesTheReferenceForEveryTailLength) {
    const std::string text = "The quick brown fox jumps over the lazy dog \x80\xff\x01";
    for (size_t length = 0; length <= text.size(); ++length) {
        std::string key = text.substr(0, length);
        EXPECT_EQ(HashBytes(key.data(), key.size()), Reference(key)) << "length " << length;
    }
}

TEST(HashBytes, KnownValues) {
    // Values of the reference above, kept so that both cannot drift together;
    // the two sym keys are a real 32-bit collision.
    struct Case {
        const char* key;
        uint32_t hash;
    } const cases[] = {
        {"", 0xbd49d10du},         {"mov", 0x2230956au},           {"sym4355", 0x9f8db68du},
        {"sym36659", 0x9f8db68du}, {"Hello, world!", 0x02666025u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashBytes(c.key, std::strlen(c.key)), c.hash) << c.key;
}

TEST(HashBytes, NullDataHashesAsEmpty) {
    EXPECT_EQ(HashBytes(nullptr, 5), HashBytes("", 0));
}
