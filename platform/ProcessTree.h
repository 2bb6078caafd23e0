#pragma once
// Questions about processes that the kernel answers: a process's parent, whether one process
// descends from another, and whether a file is a program that can be started.

#include <string>
#include <sys/types.h>

namespace plat {

/// The parent process of pid; 0 when the process does not exist or cannot be read.
pid_t parentProcessId(pid_t pid);

/// True when pid is ancestor itself or one of its descendants (children, their children...).
bool isSameOrDescendant(pid_t pid, pid_t ancestor);

/// A regular file (links followed) that this user may execute.
bool isExecutableFile(const std::string& path);

} // namespace plat
