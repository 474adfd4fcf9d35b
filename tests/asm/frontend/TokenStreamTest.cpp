/*
 * Checks the token stream's cursor rules and its edits. The cursor rests on the current token, or
 * at -1 before the first; reading moves it forward and gives the token it lands on, and adding
 * moves it too, so a stream just built must be rewound before it is read from the start. A long
 * pseudo-random run at the end compares the stream with a plain vector after every step.
 */
#include <gtest/gtest.h>

#include "asm/frontend/TokenKind.h"
#include "asm/frontend/TokenStream.h"

#include <vector>

namespace {

constexpr int PLUS = 19;

// White space, 1, white space, + at columns 3 to 6 of line 1.
TokenStream SpacedSum() {
    // Each Add leaves the cursor on the token it appended, so the result comes back with its
    // cursor at 3.
    TokenStream stream;
    stream.Add(TOKEN_WHITESPACE, Value(), 1, 3);
    stream.Add(TOKEN_INTEGER, Value::Int(1), 1, 4);
    stream.Add(TOKEN_WHITESPACE, Value(), 1, 5);
    stream.Add(PLUS, Value(), 1, 6);
    return stream;
}

std::vector<int> Kinds(const TokenStream& stream) {
    std::vector<int> kinds;
    for (const TokenStream::Token& token : stream)
        kinds.push_back(token.kind);
    return kinds;
}

TEST(TokenStream, NextOnAnEmptyStreamStaysBeforeTheStart) {
    TokenStream stream;
    EXPECT_EQ(stream.Next(), TOKEN_EOF);
    EXPECT_EQ(stream.NextRaw(), TOKEN_EOF);
    EXPECT_EQ(stream.Cursor(), -1);
    EXPECT_EQ(stream.CurrentKind(), TOKEN_EOF);
    EXPECT_EQ(stream.PeekKind(), TOKEN_EOF);
    EXPECT_EQ(stream.CurrentInt(), 0);
    EXPECT_EQ(stream.CurrentString(), nullptr);
    EXPECT_EQ(stream.CurrentLine(), 0);
}

TEST(TokenStream, NextSkipsWhiteSpaceAndStopsOnTheLastToken) {
    TokenStream stream = SpacedSum();
    stream.Rewind();
    EXPECT_EQ(stream.Next(), TOKEN_INTEGER);
    EXPECT_EQ(stream.Cursor(), 1);
    EXPECT_EQ(stream.CurrentInt(), 1);
    EXPECT_EQ(stream.CurrentLine(), 1);
    EXPECT_EQ(stream.CurrentColumn(), 4);
    EXPECT_EQ(stream.PeekKind(), TOKEN_WHITESPACE); // adjacency is visible
    EXPECT_EQ(stream.Next(), PLUS);
    EXPECT_EQ(stream.Cursor(), 3);
    // The end is reported without moving, so the plus stays the current token.
    EXPECT_EQ(stream.Next(), TOKEN_EOF);
    EXPECT_EQ(stream.Cursor(), 3);
    EXPECT_EQ(stream.CurrentKind(), PLUS);
}

TEST(TokenStream, NextRawTakesWhiteSpaceToo) {
    TokenStream stream = SpacedSum();
    stream.Rewind();
    EXPECT_EQ(stream.PeekKind(), TOKEN_WHITESPACE);
    EXPECT_EQ(stream.NextRaw(), TOKEN_WHITESPACE);
    EXPECT_EQ(stream.NextRaw(), TOKEN_INTEGER);
    EXPECT_EQ(stream.NextRaw(), TOKEN_WHITESPACE);
    EXPECT_EQ(stream.NextRaw(), PLUS);
    EXPECT_EQ(stream.NextRaw(), TOKEN_EOF);
    EXPECT_EQ(stream.Cursor(), 3);
}

TEST(TokenStream, AddRewritesInPlaceFromAMovedCursor) {
    TokenStream stream;
    stream.Add(TOKEN_UNKNOWN, Value::String("a"), 1, 3);
    stream.Add(TOKEN_UNKNOWN, Value::String("b"), 1, 4);
    stream.Add(TOKEN_UNKNOWN, Value::String("c"), 1, 5);
    EXPECT_EQ(stream.Cursor(), 2);
    // With the cursor before the last token, Add overwrites the token under it and steps on: 7
    // replaces a at index 0, x replaces b at index 1. That puts the cursor on c, the last token,
    // where Add appends instead, so c survives and the line end becomes index 3.
    stream.SetCursor(0);
    stream.Add(TOKEN_INTEGER, Value::Int(7), 9, 9);
    EXPECT_EQ(stream.Cursor(), 1);
    stream.Add(TOKEN_STRING, Value::String("x"), 9, 9);
    EXPECT_EQ(stream.Cursor(), 2);
    stream.Add(TOKEN_EOL, Value(), 2, 1);
    EXPECT_EQ(stream.Cursor(), 3);
    EXPECT_EQ(Kinds(stream),
              (std::vector<int>{TOKEN_INTEGER, TOKEN_STRING, TOKEN_UNKNOWN, TOKEN_EOL}));
    // Overwritten tokens keep their positions.
    EXPECT_EQ(stream.At(0)->line, 1);
    EXPECT_EQ(stream.At(0)->column, 3);
    EXPECT_EQ(stream.At(0)->value().integer, 7);
    EXPECT_STREQ(stream.At(1)->value().StringOrNull(), "x");
    EXPECT_EQ(stream.At(3)->line, 2);
}

TEST(TokenStream, TrimWhitespaceDropsTheEndsAndRewinds) {
    TokenStream stream = SpacedSum();
    stream.Add(TOKEN_WHITESPACE, Value(), 1, 7);
    stream.TrimWhitespace();
    EXPECT_EQ(Kinds(stream), (std::vector<int>{TOKEN_INTEGER, TOKEN_WHITESPACE, PLUS}));
    EXPECT_EQ(stream.Cursor(), -1);

    TokenStream blank;
    blank.Add(TOKEN_WHITESPACE, Value(), 1, 3);
    blank.TrimWhitespace();
    EXPECT_EQ(blank.Count(), 0);
    EXPECT_EQ(blank.Cursor(), 0); // left as it was

    TokenStream empty;
    empty.TrimWhitespace();
    EXPECT_EQ(empty.Count(), 0);
}

TEST(TokenStream, RemoveAtAndClear) {
    TokenStream stream = SpacedSum();
    // With four tokens, -1 and 4 lie just outside the valid indexes 0 to 3 and are ignored.
    stream.RemoveAt(-1);
    stream.RemoveAt(4);
    EXPECT_EQ(stream.Count(), 4);
    stream.RemoveAt(0);
    EXPECT_EQ(Kinds(stream), (std::vector<int>{TOKEN_INTEGER, TOKEN_WHITESPACE, PLUS}));
    stream.Clear();
    EXPECT_EQ(stream.Count(), 0);
    EXPECT_EQ(stream.Cursor(), -1);
    EXPECT_EQ(stream.At(0), nullptr);
}

TEST(TokenStream, CopiesAreIndependent) {
    TokenStream original;
    original.Add(TOKEN_UNKNOWN, Value::String("name"), 1, 6);
    original.Add(TOKEN_INTEGER, Value::Int(5), 1, 8);
    original.Rewind();
    original.Next();
    TokenStream copy = original;
    EXPECT_EQ(copy.Cursor(), 0);
    EXPECT_STREQ(copy.CurrentString(), "name");
    EXPECT_EQ(copy.Next(), TOKEN_INTEGER);
    EXPECT_EQ(copy.CurrentInt(), 5);
    // Changing a text and appending in the copy would show through in the original if the two
    // shared storage.
    copy.At(0)->value().SetText("changed");
    copy.Add(TOKEN_EOL, Value(), 2, 1);
    EXPECT_EQ(original.Count(), 2);
    EXPECT_EQ(original.Cursor(), 0);
    EXPECT_STREQ(original.CurrentString(), "name");
}

// Adds, removals, trims, seals and copies in a long mixed sequence keep the
// tokens a plain list would hold, whatever block size each step leaves
// (under the sanitizers every block is also freed with its own size).
TEST(TokenStream, EveryEditKeepsTheTokensWhateverTheBlockSize) {
    TokenStream stream;
    std::vector<int> model; // the kinds, each token's column its serial
    // The fixed seed makes every run take the same steps. The draw uses the upper bits, since the
    // low bits of such a generator repeat with short periods.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int step = 0; step < 4000; ++step) {
        const uint32_t op = next(10);
        // Of the ten draws five add, two remove, and seal, trim and copy get one each; a remove
        // drawn while the list is empty falls through to the copy.
        if (op < 5) {
            const int kind = next(4) == 0 ? TOKEN_WHITESPACE : TOKEN_INTEGER;
            stream.SetCursor(stream.Count() - 1); // append, never overwrite
            stream.Add(kind, Value::Int(step), 1, step);
            // Packs the serial with a white-space flag: step 10 gives 40 for an integer and 41 for
            // white space, so a remainder of 1 modulo 4 marks white space.
            model.push_back(step * 4 + (kind == TOKEN_WHITESPACE));
        } else if (op < 7 && !model.empty()) {
            const int index = static_cast<int>(next(static_cast<uint32_t>(model.size())));
            stream.RemoveAt(index);
            model.erase(model.begin() + index);
        } else if (op == 7) {
            stream.Seal();
        } else if (op == 8) {
            stream.TrimWhitespace();
            // Trimming takes at most one white-space token from each end. Emptiness is checked
            // again for the back, because the first erase may have taken the only token.
            if (!model.empty() && model.front() % 4 == 1)
                model.erase(model.begin());
            if (!model.empty() && model.back() % 4 == 1)
                model.pop_back();
        } else {
            TokenStream copy(stream);
            stream = copy;
        }
        // Rebuilt in the model's packing, so a lost, repeated or reordered token fails at the very
        // step that caused it.
        std::vector<int> seen;
        for (const TokenStream::Token& token : stream)
            seen.push_back(token.column * 4 + (token.kind == TOKEN_WHITESPACE));
        ASSERT_EQ(seen, model) << "after step " << step;
        if (next(50) == 0) {
            stream.Clear();
            model.clear();
        }
    }
}

} // namespace
