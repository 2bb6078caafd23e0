#include "platform/ProcessTree.h"

#include "platform/FileUtil.h"

#include <sys/stat.h>
#include <unistd.h>

namespace plat {

pid_t parentProcessId(pid_t pid) {
    if (pid <= 0)
        return 0;
    auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return 0;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the fields
    // are counted from the last ")".
    auto close = stat->rfind(')');
    if (close == std::string::npos || close + 4 >= stat->size())
        return 0;
    size_t p = close + 2; // the state letter
    p = stat->find(' ', p);
    if (p == std::string::npos)
        return 0;
    long ppid = 0;
    bool any = false;
    for (size_t i = p + 1; i < stat->size() && (*stat)[i] >= '0' && (*stat)[i] <= '9'; ++i) {
        ppid = ppid * 10 + ((*stat)[i] - '0');
        any = true;
        if (ppid > 0x7FFFFFFF)
            return 0;
    }
    return any ? static_cast<pid_t>(ppid) : 0;
}

bool isSameOrDescendant(pid_t pid, pid_t ancestor) {
    if (pid <= 0 || ancestor <= 0)
        return false;
    // The chain ends at process 1 (or 0); the bound stops a chain that a race made circular.
    for (int depth = 0; depth < 4096 && pid > 1; ++depth) {
        if (pid == ancestor)
            return true;
        pid = parentProcessId(pid);
    }
    return pid == ancestor;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace plat
