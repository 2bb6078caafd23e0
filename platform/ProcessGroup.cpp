#include "platform/ProcessGroup.h"

#include <csignal>

namespace plat {

bool signalProcessGroup(pid_t leader, bool force) {
    // A group id of 0 or 1 would address our own group or every process: never do that.
    if (leader <= 1)
        return false;
    return ::killpg(leader, force ? SIGKILL : SIGTERM) == 0;
}

} // namespace plat
