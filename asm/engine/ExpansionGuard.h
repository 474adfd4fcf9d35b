#pragma once

// Bounds how deeply expansions nest. Every block expansion (an `end` line
// being placed) and every macro expansion calls back into AddLine, so a deep
// or self-instantiating source would otherwise recurse until the stack
// overflows. A guard counts one level while it lives; once a limit has been
// hit, every expansion still running stops feeding lines until the outermost
// one has ended, so that one error ends the whole chain quickly (a macro that
// uses itself twice would else take 2^depth steps to unwind).

class ExpansionGuard {
public:
    // Block and macro expansions together.
    static constexpr int MAX_NESTING = 1000;
    // Macro expansions inside macro expansions.
    static constexpr int MAX_MACRO_NESTING = 64;

    enum Kind { BLOCK, MACRO };

    explicit ExpansionGuard(Kind kind);
    ~ExpansionGuard();
    ExpansionGuard(const ExpansionGuard&) = delete;
    ExpansionGuard& operator=(const ExpansionGuard&) = delete;

    // False when a limit stopped this level (LimitHit says whether it was
    // this guard that hit it) or an earlier limit is still unwinding.
    bool Entered() const { return entered; }
    // True when this guard found a limit reached; the caller reports it.
    bool LimitHit() const { return limitHit; }
    // True while the expansions of a chain that hit a limit are unwinding.
    static bool Aborted();

private:
    Kind kind;
    bool entered = false;
    bool limitHit = false;
};
