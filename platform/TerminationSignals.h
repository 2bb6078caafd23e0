#pragma once
// The requests to end that the system sends a program (SIGTERM at a logout or from `kill`,
// SIGHUP when its terminal goes), turned into bytes on a pipe, so that an event loop can watch
// the pipe and end the program the normal way instead of being killed in the middle of
// whatever it was doing.

#include <string>
#include <vector>

namespace plat {

/// Installs the handlers of SIGTERM and SIGHUP (once per process; later calls only report
/// whether it worked). False, with err filled, when the pipe cannot be made: the signals then
/// keep their default action.
[[nodiscard]] bool InstallTerminationSignals(std::string* err = nullptr);

/// The pipe's read end: readable once a request has arrived; -1 before the installation.
int TerminationSignalFd();

/// The signals that arrived since the last call, in order, read without blocking.
std::vector<int> TakeTerminationSignals();

} // namespace plat
