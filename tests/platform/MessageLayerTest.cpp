#include "platform/MessageLayer.h"
#include "PeerHelpers.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plat;

namespace {

/// Starts the peer's message server and returns its window handle.
struct PeerServer {
    testing_support::TempDir dir;
    Process proc;
    WindowHandle handle = 0;
    PeerServer() {
        std::string ready = dir.file("ready");
        proc = startPeer({"msg-server", ready}, false);
        waitUntil([&] { return fileExists(ready); });
        handle = static_cast<WindowHandle>(StrToIntDef(testing_support::slurp(ready), 0));
    }
    std::string log() const { return testing_support::slurp(dir.file("ready.log")); }
    ~PeerServer() {
        PostMessage(handle, 99, 0, 0);
        if (!proc.waitFor(5000))
            proc.kill();
        proc.waitFor(5000);
    }
};

} // namespace

TEST(MessageLayer, RegisteredNumbersAreSharedByAllProcesses) {
    uint32_t a = RegisterWindowMessage("WM_HALVERN_TORVEX_IDE");
    uint32_t b = RegisterWindowMessage("01112004_WM_PLG_UPDATE_GET");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("wm_halvern_torvex_ide"), a);
    Process p = startPeer({"msg-register", "01112004_WM_PLG_UPDATE_GET"});
    EXPECT_EQ(readLine(p), std::to_string(b));
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(MessageLayer, PostAndSendToAnotherProcess) {
    PeerServer peer;
    ASSERT_NE(peer.handle, 0u);
    EXPECT_TRUE(IsWindow(peer.handle));
    EXPECT_EQ(WindowProcess(peer.handle), peer.proc.pid());
    EXPECT_EQ(WindowsOfProcess(peer.proc.pid()), std::vector<WindowHandle>{peer.handle});
    EXPECT_EQ(SendMessage(peer.handle, 1, 40, 2, 3000), 42);
    EXPECT_TRUE(PostMessage(peer.handle, 7, -1, 0x7FFFFFFFFFFFLL, std::string("a\0b", 3)));
    EXPECT_EQ(PostToProcessWindows(peer.proc.pid(), 8, 0, 0, "file"), 1);
    EXPECT_EQ(SendMessage(peer.handle, 9, 0, 0, 3000), 0); // delivered after the posts
    std::string log = peer.log();
    EXPECT_NE(log.find("7:-1:140737488355327:a" + std::string(1, '\0') + "b\n"), std::string::npos);
    EXPECT_LT(log.find("7:"), log.find("8:0:0:file"));
    EXPECT_LT(log.find("8:"), log.find("9:"));
}

TEST(MessageLayer, SendTimesOutOnABusyPeerAndFailsOnAMissingWindow) {
    PeerServer peer;
    EXPECT_EQ(SendMessage(peer.handle, 3, 0, 0, 200), std::nullopt);
    EXPECT_EQ(SendMessage(0x7FFFFFFE, 1, 0, 0, 200), std::nullopt);
    EXPECT_FALSE(PostMessage(0x7FFFFFFE, 1, 0, 0));
}

TEST(MessageLayer, SenderHandlesMessagesWhileWaiting) {
    PeerServer peer;
    int calls = 0;
    MessageEndpoint mine([&](const Message& m) -> int64_t {
        ++calls;
        return m.msg == 5 ? 41 : 0;
    });
    ASSERT_TRUE(mine.isValid());
    // The peer answers message 4 by sending 5 back to us before it returns.
    EXPECT_EQ(SendMessage(peer.handle, 4, 0, mine.handle(), 5000), 42);
    EXPECT_EQ(calls, 1);
}

TEST(MessageLayer, EndpointsOfDeadProcessesAreIgnored) {
    std::string dir = runtimeFolder();
    // A socket file left by a process that no longer exists.
    std::string stale = dir + "/w12345-999999.sock";
    EXPECT_TRUE(writeFile(stale, ""));
    std::string stale2 = dir + "/w54321-" + std::to_string(getpid()) + ".sock"; // nobody listens
    EXPECT_TRUE(writeFile(stale2, ""));
    EXPECT_FALSE(IsWindow(12345));
    EXPECT_FALSE(fileExists(stale));
    EXPECT_FALSE(PostMessage(54321, 1, 0, 0));
    EXPECT_FALSE(fileExists(stale2));
}

TEST(MessageLayer, PeersOfAnotherUserAreRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    int handled = 0;
    MessageEndpoint mine([&](const Message&) -> int64_t { return ++handled; });
    ASSERT_TRUE(mine.isValid());
    std::string dir = runtimeFolder();
    // Open the folder and the socket so that the other user can reach it at all.
    // Every folder on the way must be searchable by the other user.
    std::vector<std::pair<std::string, mode_t>> opened;
    for (std::string d = dir; d != "/" && !d.empty(); d = extractFileDir(d)) {
        struct stat st {};
        stat(d.c_str(), &st);
        opened.emplace_back(d, st.st_mode & 07777);
        chmod(d.c_str(), (st.st_mode & 07777) | 0011);
    }
    std::string sock;
    for (auto& e : listDir(dir))
        if (e.name.rfind("w" + std::to_string(mine.handle()) + "-", 0) == 0)
            sock = dir + "/" + e.name;
    chmod(sock.c_str(), 0777);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        // runtimeFolder() refuses a folder of another owner, so connect by hand.
        setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(4);
        unsigned char frame[32] = {'T', 'V', 'X', 'M', 1, 0, 1, 0, 7};
        _exit(write(fd, frame, sizeof frame) == 32 ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    for (auto& [d, mode] : opened)
        chmod(d.c_str(), mode);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    mine.processPending();
    EXPECT_EQ(handled, 0);
    // A peer of our own user still gets through.
    EXPECT_TRUE(PostMessage(mine.handle(), 7, 0, 0));
    mine.processPending();
    EXPECT_EQ(handled, 1);
}

namespace {

/// A raw connection to an endpoint, as a silent or slow peer makes one; -1 when the endpoint's
/// queue is full.
int connectRaw(const MessageEndpoint& ep) {
    std::string path;
    for (auto& e : listDir(runtimeFolder()))
        if (e.name.rfind("w" + std::to_string(ep.handle()) + "-", 0) == 0)
            path = runtimeFolder() + "/" + e.name;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/// True while the endpoint still holds the connection open (no end of file on our side).
bool heldOpen(int fd) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

std::vector<unsigned char> postFrame(uint32_t msg, std::string_view payload) {
    std::vector<unsigned char> f(32 + payload.size(), 0);
    std::memcpy(f.data(), "TVXM", 4);
    f[4] = 1;
    f[6] = 1;
    for (int i = 0; i < 4; ++i) {
        f[8 + i] = static_cast<unsigned char>(msg >> (8 * i));
        f[12 + i] = static_cast<unsigned char>(payload.size() >> (8 * i));
    }
    std::memcpy(f.data() + 32, payload.data(), payload.size());
    return f;
}

} // namespace

TEST(MessageLayer, SilentPeersDoNotHoldUpTheReceiver) {
    std::vector<uint32_t> handled;
    MessageEndpoint mine([&](const Message& m) -> int64_t {
        handled.push_back(m.msg);
        return 0;
    });
    ASSERT_TRUE(mine.isValid());
    // Silent peers connect first; then a real message arrives from another process.
    std::vector<int> silent;
    for (int i = 0; i < 10; ++i) {
        int fd = connectRaw(mine);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    ASSERT_EQ(runPeer({"msg-post", std::to_string(mine.handle()), "7"}), 0);
    // One round of the receiver handles the message without sitting out the silent peers'
    // time: they are all still held open afterwards, waiting for their frames.
    mine.processPending();
    EXPECT_EQ(handled, std::vector<uint32_t>{7});
    for (int fd : silent)
        EXPECT_TRUE(heldOpen(fd));
    EXPECT_EQ(mine.openConnections(), silent.size());

    // When their time is up the endpoint's descriptor wakes the event loop, and the silent
    // connections are dropped.
    for (int fd : silent) {
        pollfd loop[2] = {{mine.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
        while (heldOpen(fd)) {
            ASSERT_GT(poll(loop, 2, 20000), 0) << "the deadline never woke the loop";
            mine.processPending();
        }
        close(fd);
    }
    EXPECT_EQ(mine.openConnections(), 0u);

    // A peer that delivers its frame a piece at a time is read as the pieces come (given time
    // enough that a loaded machine cannot make it miss its deadline).
    std::vector<uint32_t> got;
    MessageEndpoint patient([&](const Message& m) -> int64_t {
        got.push_back(m.msg);
        EXPECT_EQ(m.payload, "payload");
        return 0;
    });
    patient.setFrameTimeLimit(120000);
    int slow = connectRaw(patient);
    ASSERT_GE(slow, 0);
    auto frame = postFrame(8, "payload");
    ASSERT_EQ(write(slow, frame.data(), 5), 5);
    patient.processPending();
    ASSERT_EQ(write(slow, frame.data() + 5, 30), 30);
    patient.processPending();
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(write(slow, frame.data() + 35, frame.size() - 35), ssize_t(frame.size() - 35));
    patient.processPending();
    EXPECT_EQ(got, std::vector<uint32_t>{8});
    close(slow);
}

TEST(MessageLayer, ABurstOfSilentPeersDropsTheOldestAndMessagesStillGetThrough) {
    MessageEndpoint mine([&](const Message& m) -> int64_t { return m.wParam + 1; });
    ASSERT_TRUE(mine.isValid());
    // Far more silent connections than the endpoint reads at once.
    std::vector<int> silent;
    for (int i = 0; i < 300; ++i) {
        int fd = connectRaw(mine);
        if (fd < 0) {
            mine.processPending(); // the queue is full: the receiver takes its turn
            fd = connectRaw(mine);
        }
        ASSERT_GE(fd, 0) << i;
        silent.push_back(fd);
    }
    mine.processPending();
    EXPECT_LE(mine.openConnections(), MessageEndpoint::MaxConnections);
    // The oldest went first.
    EXPECT_FALSE(heldOpen(silent.front()));
    // A message sent now is answered while the silent peers are still connected.
    plat::Process sender = startPeer({"msg-send", std::to_string(mine.handle()), "3", "41", "0"});
    while (sender.running()) {
        pollfd p{mine.fd(), POLLIN, 0};
        poll(&p, 1, 100);
        mine.processPending();
    }
    EXPECT_EQ(readLine(sender), "42");
    EXPECT_EQ(sender.exitCode(), 0);
    for (int fd : silent)
        close(fd);
}
