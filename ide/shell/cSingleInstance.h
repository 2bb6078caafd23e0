#pragma once
// One running copy per user. The first copy holds the instance lock for its lifetime and
// listens for the hand-over message; a second copy writes its file name into the 512-byte
// hand-over block, posts the hand-over message (which also carries the name, so two second
// copies starting together cannot overwrite each other) and ends.

#include "platform/MessageLayer.h"
#include "platform/cMMServer.h"

#include <memory>
#include <optional>
#include <string>

namespace plat {
class NamedLock;
}

inline constexpr const char* kInstanceMutexName = "Halvern ZarnothStudio";
inline constexpr const char* kHandOverBlockName = "HALVERN_TORVEX_IDE_IB";
inline constexpr const char* kHandOverMessageName = "WM_HALVERN_TORVEX_IDE";
inline constexpr int32_t kHandOverBlockSize = 512;

class TSingleInstance {
public:
    /// Object names can be changed for tests so that they never meet a running environment.
    explicit TSingleInstance(std::string mutexName = kInstanceMutexName,
                             std::string blockName = kHandOverBlockName,
                             std::string messageName = kHandOverMessageName);
    ~TSingleInstance();

    /// The start-up check. True: this is the first copy (it now holds the instance lock).
    /// False: another copy runs and the argument (made absolute) was handed over to it, or
    /// the check could not be made at all (StartError then says why).
    bool Check(const std::string& firstArgument);

    bool RunApplication() const { return m_runApplication; }
    /// Why the program must not start: the private runtime folder, which holds the instance
    /// lock, cannot be made or is not safe. Empty when the check could be made.
    const std::string& StartError() const { return m_startError; }
    uint32_t HandOverMessage() const { return m_message; }
    TMMServer& Channel() { return *m_channel; }

    /// The first copy's side, for a received hand-over message: the file to open (from the
    /// message's own text, else from the block when Pending is set), or nullopt when nothing
    /// is waiting. Pending is reset in every case.
    std::optional<std::string> TakeHandOver(const plat::Message& m);

    /// Releases the instance lock and the channel (module finalisation).
    void Close();

private:
    std::string m_mutexName, m_blockName, m_messageName;
    uint32_t m_message = 0;
    bool m_runApplication = true;
    std::string m_startError;
    std::unique_ptr<TMMServer> m_channel;
    std::unique_ptr<plat::NamedLock> m_instanceLock;
};
