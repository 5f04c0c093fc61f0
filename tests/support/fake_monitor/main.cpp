// A fake monitor program for the client's watchdog: when started it tells the
// test (a datagram "FAKE_MONITOR_STARTED <pid> 0" to the socket named by
// TG_FAKE_MONITOR_NOTIFY) and then waits until it is ended.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
    if (const char* notify = std::getenv("TG_FAKE_MONITOR_NOTIFY")) {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", notify);
        std::string text = "FAKE_MONITOR_STARTED " + std::to_string(::getpid()) + " 0";
        ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::close(fd);
    }
    for (;;) ::pause();
}
