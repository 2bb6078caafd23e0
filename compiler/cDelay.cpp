/*
 * Builds exact-length busy waits. fit() searches loop counts of one, two or three nesting levels
 * for the longest nest not exceeding a cycle budget, and emitDelayCycles() emits the nest,
 * subtracts its cost and repeats on the remainder. A remainder too short for any loop is filled
 * with NOPs. delayLoopCycles() is the cost model shared by the search and the subtraction, so the
 * emitted code and the count always agree.
 */
#include "compiler/cDelay.h"

#include <algorithm>

namespace tvc {

namespace {

// One count-down loop level: "movlw n / movwf c / L: [body] (pagesel) decfsz c / goto L".
// Its cost is n * (body + p + 3) + 1, the last pass being one cycle shorter and the
// initialisation two cycles longer.
int64_t level(int p, int64_t body, int n) {
    // Example with p = 0: k = 3 costs 3 * 3 + 1 = 10 cycles, and k = 256 costs 769.
    return n * (body + p + 3) + 1;
}

// Counts for the inner (k), middle (m) and outer (n) levels, each 1..256; 0 means the level is
// absent, and k == 0 means nothing fits.
struct TNest {
    int k = 0, m = 0, n = 0;
};

// The largest nest of the given depth not longer than cycles (counts 0 when none fits).
TNest fit(int p, int64_t cycles, int depth) {
    TNest best;
    int64_t bestCycles = 0;
    auto consider = [&](int k, int m, int n) {
        int64_t c = delayLoopCycles(p, k, m, n);
        if (c <= cycles && c > bestCycles) {
            bestCycles = c;
            best = {k, m, n};
        }
    };
    auto bestInner = [&](int64_t limit) {
        // Largest k with level(p, 0, k) <= limit.
        int64_t k = (limit - 1) / (p + 3);
        return static_cast<int>(std::clamp<int64_t>(k, 0, 256));
    };
    if (depth == 1) {
        int k = bestInner(cycles);
        if (k >= 1)
            consider(k, 0, 0);
    } else if (depth == 2) {
        for (int m = 1; m <= 256; ++m) {
            // m * (L0(k) + p + 3) + 1 <= cycles
            int64_t per = (cycles - 1) / m - p - 3;
            if (per < level(p, 0, 1))
                break;
            int k = bestInner(per);
            if (k >= 1)
                consider(k, m, 0);
        }
    } else {
        // Three levels search n and then reuse the two-level search on the budget left for each
        // outer pass.
        for (int n = 1; n <= 256; ++n) {
            int64_t per = (cycles - 1) / n - p - 3;
            if (per < delayLoopCycles(p, 1, 1))
                break;
            TNest inner = fit(p, per, 2);
            if (inner.m >= 1)
                consider(inner.k, inner.m, n);
        }
    }
    return best;
}

void emitLevel(TPicCode& code, TLoc counter, int count, const std::string& loop) {
    // A count of 256 is loaded as 0; DECFSZ on 0 wraps to 255, so the loop still runs 256 passes.
    code.literal(TOp::MOVLW, count & 0xFF);
    code.movwf(counter);
    code.label(loop, true);
    (void)loop;
}

} // namespace

// Costs nest from the inside out: each outer level treats the whole inner nest, including its
// initialisation, as its body. Example with p = 0: k = 1 costs 4, and with m = 1 it costs 1 * (4 +
// 3) + 1 = 8.
int64_t delayLoopCycles(int p, int k, int m, int n) {
    int64_t c = level(p, 0, k);
    if (m > 0)
        c = level(p, c, m);
    if (n > 0)
        c = level(p, c, n);
    return c;
}

void emitDelayCycles(TPicCode& code, int64_t cycles, int p, TLoc counters) {
    const TLoc c0 = counters, c1 = counters.plus(1), c2 = counters.plus(2);
    while (cycles > 0) {
        TNest nest;
        // Three levels are tried only when the count exceeds the largest two-level nest, and two
        // only when it exceeds the largest single level. A single level is used only when the
        // count is at least two more than its smallest cost; anything shorter becomes NOPs.
        if (cycles >= delayLoopCycles(p, 1, 1, 1) &&
            cycles > delayLoopCycles(p, 256, 256))
            nest = fit(p, cycles, 3);
        else if (cycles > delayLoopCycles(p, 256))
            nest = fit(p, cycles, 2);
        else if (cycles >= delayLoopCycles(p, 1) + 2)
            nest = fit(p, cycles, 1);
        if (nest.k == 0) {
            for (int64_t i = 0; i < cycles; ++i)
                code.simple(TOp::NOP);
            return;
        }
        // Each level is initialised just before the label of the level outside it, so a jump back
        // to an outer label reloads every counter inside it.
        std::string outer, middle, inner;
        if (nest.n > 0) {
            outer = code.newLabel("D");
            emitLevel(code, c2, nest.n, outer);
        }
        if (nest.m > 0) {
            middle = code.newLabel("D");
            emitLevel(code, c1, nest.m, middle);
        }
        inner = code.newLabel("D");
        emitLevel(code, c0, nest.k, inner);
        code.fileOp(TOp::DECFSZ, c0, true);
        code.jump(TOp::GOTO, inner);
        if (nest.m > 0) {
            code.fileOp(TOp::DECFSZ, c1, true);
            code.jump(TOp::GOTO, middle);
        }
        if (nest.n > 0) {
            code.fileOp(TOp::DECFSZ, c2, true);
            code.jump(TOp::GOTO, outer);
        }
        // Example with p = 0 and 12 cycles: k = (12 - 1) / 3 = 3 costs 10, and the remaining 2
        // cycles become two NOPs on the next pass of the loop.
        cycles -= delayLoopCycles(p, nest.k, nest.m, nest.n);
    }
}

} // namespace tvc
