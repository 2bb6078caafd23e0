#include "platform/ThreadPriority.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

namespace {
// setpriority with a thread id changes only that thread on Linux.
id_t currentThreadId() {
    return id_t(syscall(SYS_gettid));
}
} // namespace

bool setCurrentThreadIdlePriority() {
#ifdef SCHED_IDLE
    sched_param param{};
    param.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0)
        return true;
#endif
    return setpriority(PRIO_PROCESS, currentThreadId(), 19) == 0;
}

bool currentThreadHasIdlePriority() {
    int policy = 0;
    sched_param param{};
#ifdef SCHED_IDLE
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == SCHED_IDLE)
        return true;
#endif
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 && nice == 19;
}

} // namespace plat
