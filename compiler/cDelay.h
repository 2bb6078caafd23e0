#pragma once
// Busy-wait delays of an exact number of instruction cycles, built from nested count-down
// loops over three counter bytes. The cycle counts include the page selection the text pass
// puts before every jump on devices with several pages (pageselWords per jump).

#include "compiler/cPicCode.h"

#include <cstdint>

namespace tvc {

/// Cycles of a loop nest: counts k (inner), m, n (outer), each 1..256; 0 means "no such level".
int64_t delayLoopCycles(int p, int k, int m = 0, int n = 0);

/// Emits code that runs for exactly `cycles` cycles. counters is the first of three bytes that
/// lie in one bank; the code relies on them being selected or unbanked.
void emitDelayCycles(TPicCode& code, int64_t cycles, int pageselWords, TLoc counters);

} // namespace tvc
