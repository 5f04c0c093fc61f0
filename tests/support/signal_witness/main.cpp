// A stand-in program that only its owner can end: the tests start it under
// the name of a program the code under test ends by its name (a video
// player the camera viewers ran in), which any other test running beside
// it may end the same way. It ends on a SIGTERM from its owner (the process
// id given as its one argument) and ignores one from anyone else, so
// whether it still runs says what the owner's code did, whatever other
// tests did meanwhile. SIGKILL ends it as any process.
//
// It writes "ready" on its standard output once it takes its signals, and,
// asked with SIGRTMIN, "alive". The kernel
// hands a process its pending standard signals before its real-time ones,
// so an answer to a question asked after the owner's kill() returned means
// that no SIGTERM of the owner came before it: a test learns that the code
// did not end it without waiting for time to pass.
//
//   tg_signal_witness OWNER_PID
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OWNER_PID\n", argv[0]);
        return 2;
    }
    const pid_t owner = pid_t(std::atol(argv[1]));
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGRTMIN);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    static const char kReady[] = "ready\n";
    if (write(1, kReady, sizeof kReady - 1) < 0) return 1;
    for (;;) {
        siginfo_t info{};
        const int signal = sigwaitinfo(&set, &info);
        if (signal == SIGTERM && info.si_pid == owner) return 0;
        if (signal == SIGRTMIN) {
            static const char kAlive[] = "alive\n";
            if (write(1, kAlive, sizeof kAlive - 1) < 0) return 1;
        }
    }
}
