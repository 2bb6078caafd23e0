#pragma once
// Scheduling class of the calling thread: background work (the outline parse) runs at idle
// priority so that it only ever uses time the user-interface thread leaves over.

namespace plat {

/// Puts the calling thread into the idle scheduling class (or, where that is refused, at the
/// lowest nice value). True when either took effect.
bool setCurrentThreadIdlePriority();
/// True when the calling thread runs in the idle class or at the lowest nice value.
bool currentThreadHasIdlePriority();

} // namespace plat
