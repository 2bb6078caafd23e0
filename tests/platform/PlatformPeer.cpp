// A second process for the platform tests: holds locks, writes shared memory, answers window
// messages, and reports the arguments it was started with.

#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/NamedLock.h"
#include "platform/VersionInfo.h"
#include "platform/cMMServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

// Sleeps the calling thread for the given number of milliseconds.
static void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int main(int argc, char** argv) {
    if (plat::answerVersionInfo(argc, argv, {3, 1, 4, 15, "Peer Product", "Peer Legal"}))
        return 0;
    // Exit code 2 means no command, an unknown command or too few arguments, as on the last line.
    if (argc < 2)
        return 2;
    std::string cmd = argv[1];
    if (cmd == "args" && argc >= 3) {
        std::string out = plat::currentFolder() + '\n';
        // Arguments from index 3 on are written each ending in a NUL, after the current folder and
        // a newline; "args out x y" writes the folder, a newline, then x, NUL, y, NUL.
        for (int i = 3; i < argc; ++i) {
            out += argv[i];
            out += '\0';
        }
        return plat::writeFile(argv[2], out) ? 0 : 1;
    }
    if (cmd == "exit" && argc >= 3)
        return std::atoi(argv[2]);
    if (cmd == "echo" && argc >= 3) {
        // The text goes to standard output without a line end and the newline goes to standard
        // error, so "hello\n" comes back whole only where both streams share one pipe.
        fputs(argv[2], stdout);
        fflush(stdout);
        fputs("\n", stderr);
        return 0;
    }
    if (cmd == "sleep" && argc >= 3) {
        sleepMs(std::atoi(argv[2]));
        return 0;
    }
    if (cmd == "lock" && argc >= 4) {
        plat::NamedLock l(argv[2]);
        if (!l.tryLock())
            return 3;
        // The line is printed only once the lock is held, so a test reading it knows the lock is
        // taken; exit code 3 means another process already had it.
        printf("locked\n");
        fflush(stdout);
        sleepMs(std::atoi(argv[3]));
        return 0;
    }
    if (cmd == "shm-write" && argc >= 6) {
        TMMServer s(argv[2], std::atoi(argv[3]));
        if (!s.IsOpen())
            return 3;
        s.ResetCursor();
        s.Lock();
        s.WriteString(argv[4]);
        s.WriteInteger(std::atoi(argv[5]));
        s.Unlock();
        return 0;
    }
    if (cmd == "shm-fill" && argc >= 5) {
        TMMServer s(argv[2], std::atoi(argv[3]));
        for (int i = 0; i < s.Size; ++i)
            s.WriteByte(static_cast<uint8_t>(argv[4][0]));
        return s.IsOpen() ? 0 : 3;
    }
    if (cmd == "shm-truncate" && argc >= 4) {
        // A process of the same user cuts the block short, as a careless or hostile one can.
        TMMServer s(argv[2], std::atoi(argv[3]));
        if (!s.IsOpen())
            return 3;
        // The block is opened again by its object name through a separate descriptor and cut to
        // zero bytes; exit code 4 reports a failed open or truncate.
        int fd = shm_open(s.ObjectName().c_str(), O_RDWR, 0);
        if (fd < 0 || ftruncate(fd, 0) != 0)
            return 4;
        close(fd);
        return 0;
    }
    if (cmd == "shm-hold" && argc >= 5) {
        TMMServer s(argv[2], std::atoi(argv[3]));
        if (!s.IsOpen())
            return 3;
        printf("open\n");
        fflush(stdout);
        sleepMs(std::atoi(argv[4]));
        return 0;
    }
    if (cmd == "save-loop" && argc >= 4) {
        // Saves over and over, one line per finished save, until it is killed.
        std::string text(size_t(std::atol(argv[3])), 'a');
        for (unsigned i = 0;; ++i) {
            text[0] = char('a' + i % 26);
            std::string err;
            if (!plat::writeFileAtomic(argv[2], text, &err)) {
                fprintf(stderr, "%s\n", err.c_str());
                return 1;
            }
            printf("%u\n", i);
            fflush(stdout);
        }
    }
    if (cmd == "shm-hold-lock" && argc >= 5) {
        TMMServer s(argv[2], std::atoi(argv[3]));
        // Exit code 3 means the block's lock could not be taken.
        if (!s.Lock())
            return 3;
        printf("locked\n");
        fflush(stdout);
        sleepMs(std::atoi(argv[4]));
        s.Unlock();
        return 0;
    }
    if (cmd == "msg-register" && argc >= 3) {
        printf("%u\n", plat::RegisterWindowMessage(argv[2]));
        return 0;
    }
    if (cmd == "msg-send" && argc >= 6) {
        // Handle, message, wParam and lParam come from the arguments, and the wait is 3000 ms;
        // exit code 4 means no answer, otherwise the answer is printed.
        auto r = plat::SendMessage(static_cast<plat::WindowHandle>(std::atol(argv[2])),
                                   static_cast<uint32_t>(std::atol(argv[3])), std::atoll(argv[4]),
                                   std::atoll(argv[5]), 3000);
        if (!r)
            return 4;
        printf("%lld\n", static_cast<long long>(*r));
        return 0;
    }
    if (cmd == "msg-post" && argc >= 4) {
        return plat::PostMessage(static_cast<plat::WindowHandle>(std::atol(argv[2])),
                                 static_cast<uint32_t>(std::atol(argv[3])), 0, 0)
                   ? 0
                   : 4;
    }
    if (cmd == "msg-server" && argc >= 3) {
        bool quit = false;
        std::string log = std::string(argv[2]) + ".log";
        // Every message is appended to the file argv[2] plus ".log" as msg:wParam:lParam:payload
        // before it is answered.
        plat::MessageEndpoint ep([&](const plat::Message& m) -> int64_t {
            plat::appendFile(log, std::to_string(m.msg) + ":" + std::to_string(m.wParam) + ":" +
                                      std::to_string(m.lParam) + ":" + m.payload + "\n");
            switch (m.msg) {
            case 1:
                // Message 1 answers with the sum, so wParam 2 and lParam 3 give 5.
                return m.wParam + m.lParam;
            case 3:
                // Message 3 keeps the sender waiting 1500 ms before it answers 0.
                sleepMs(1500);
                return 0;
            case 4: {
                // Answers by sending back to the caller's window first, as a plug-in does.
                auto r =
                    plat::SendMessage(static_cast<plat::WindowHandle>(m.lParam), 5, 0, 0, 2000);
                return r ? *r + 1 : -1;
            }
            case 99:
                quit = true;
                return 0;
            default:
                return 0;
            }
        });
        if (!ep.isValid())
            return 3;
        // The handle is written to argv[2] only after the endpoint is valid, so other processes
        // can address it; exit code 4 means that write failed.
        if (!plat::writeFileAtomic(argv[2], std::to_string(ep.handle())))
            return 4;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Messages are pumped in 100 ms slices until message 99 sets quit or 20 s pass, so a
        // server that is never told to quit still ends.
        while (!quit && std::chrono::steady_clock::now() < end)
            plat::PumpMessages(100);
        return 0;
    }
    return 2;
}
