// SIGTERM, SIGHUP and SIGINT as the end of the user's session (see end_signals.h).
#include "desktop/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <iterator>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];
bool g_taken[std::size(kSignals)];  // the handler was installed for this signal

void on_signal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds an end request: nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

void close_pipe() {
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

EndSignals::~EndSignals() {
    remove();
}

void EndSignals::ignore_from_now() {
    for (const int signal : kSignals) {
        struct sigaction sa {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        ::sigaction(signal, &sa, nullptr);
    }
}

bool EndSignals::install(std::function<void(int)> on_end) {
    remove();
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    on_end_ = std::move(on_end);
    note_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(note_.get(), &QSocketNotifier::activated, [this] {
        unsigned char number = 0;
        while (::read(g_pipe[0], &number, 1) == 1)
            if (on_end_) on_end_(number);
    });
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        g_taken[i] = false;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        bool ok = ::sigaction(kSignals[i], nullptr, &g_previous[i]) == 0;
        if (ok && g_previous[i].sa_handler == SIG_IGN) continue;
        ok = ok && ::sigaction(kSignals[i], &sa, nullptr) == 0;
        if (!ok) {
            for (size_t j = 0; j < i; ++j)
                if (g_taken[j]) ::sigaction(kSignals[j], &g_previous[j], nullptr);
            note_.reset();
            close_pipe();
            return false;
        }
        g_taken[i] = true;
    }
    installed_ = true;
    return true;
}

void EndSignals::remove() {
    if (installed_) {
        // A handling set by someone else meanwhile is theirs: left as it is.
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction now {};
            if (g_taken[i] && ::sigaction(kSignals[i], nullptr, &now) == 0 &&
                now.sa_handler == on_signal)
                ::sigaction(kSignals[i], &g_previous[i], nullptr);
        }
        installed_ = false;
    }
    note_.reset();
    on_end_ = nullptr;
    close_pipe();
}
