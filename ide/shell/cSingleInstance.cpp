#include "shell/cSingleInstance.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/NamedLock.h"
#include "platform/TextUtil.h"

#include <unistd.h>

TSingleInstance::TSingleInstance(std::string mutexName, std::string blockName,
                                 std::string messageName)
    : m_mutexName(std::move(mutexName)), m_blockName(std::move(blockName)),
      m_messageName(std::move(messageName)) {}

TSingleInstance::~TSingleInstance() {
    Close();
}

bool TSingleInstance::Check(const std::string& firstArgument) {
    // Without the runtime folder there is no instance lock: every start would pass for a
    // second copy and end without a word.
    m_startError.clear();
    std::string why;
    if (plat::runtimeFolder(&why).empty()) {
        m_startError = why;
        m_runApplication = false;
        return false;
    }
    m_message = plat::RegisterWindowMessage(m_messageName);
    m_channel = std::make_unique<TMMServer>(m_blockName, kHandOverBlockSize);
    m_runApplication = true;
    auto lock = std::make_unique<plat::NamedLock>(m_mutexName);
    if (lock->tryLock(true)) {
        m_instanceLock = std::move(lock);
        return true;
    }
    m_runApplication = false;
    // The running copy has another current folder: hand over a full path.
    std::string file = plat::trim(firstArgument);
    if (!file.empty())
        file = plat::absolutePath(file);
    if (m_channel->IsOpen()) {
        m_channel->ResetCursor();
        m_channel->Lock();
        m_channel->WriteByte(1);
        m_channel->WriteString(file); // cut to fit the block
        m_channel->Unlock();
    }
    plat::PostToAllWindows(getpid(), m_message, 0, 0, file);
    return false;
}

std::optional<std::string> TSingleInstance::TakeHandOver(const plat::Message& m) {
    if (!m_channel)
        return std::nullopt;
    m_channel->ResetCursor();
    m_channel->Lock();
    uint8_t pending = m_channel->ReadByte();
    m_channel->Unlock();
    std::optional<std::string> file;
    if (!m.payload.empty()) {
        file = m.payload;
    } else if (pending != 0) {
        m_channel->Lock();
        file = m_channel->ReadString();
        m_channel->Unlock();
    }
    if (pending != 0 || !m.payload.empty()) {
        m_channel->ResetCursor();
        m_channel->Lock();
        m_channel->WriteByte(0);
        m_channel->Unlock();
    }
    if (!file && pending != 0)
        file = std::string();
    return file;
}

void TSingleInstance::Close() {
    m_instanceLock.reset();
    m_channel.reset();
}
