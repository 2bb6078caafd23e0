#pragma once
// Signalling a whole process group: a child started with SpawnOptions::newProcessGroup leads a
// group that also holds the programs it starts, so stopping the group stops all of them.

#include <sys/types.h>

namespace plat {

/// Sends a termination request (SIGTERM), or with force SIGKILL, to every process of the group
/// whose leader is the given child. Call it only while the leader has not been reaped (its id
/// cannot have been reused then). False when there is no such group.
bool signalProcessGroup(pid_t leader, bool force);

} // namespace plat
