#pragma once

// Source text for the micro-benchmarks, made in memory: instruction lines with
// labels, local labels, conditions, effects, expressions and comments, in
// the proportions of the full-hub workload that run-bench.sh assembles.

#include <string>

#include "core/MemoryStream.h"

namespace bench {

// `lines` instruction lines (plus comment and label lines among them).
std::string InstructionSource(int lines);

// A readable memory stream holding `text`, positioned at its start.
void FillStream(daReda::MemoryStream& stream, const std::string& text);

} // namespace bench
