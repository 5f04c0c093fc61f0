// SIGTERM and SIGHUP as the end of the user's session (see end_signals.h).
#include "desktop/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2];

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
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        if (::sigaction(kSignals[i], &sa, &g_previous[i]) != 0) {
            for (size_t j = 0; j < i; ++j) ::sigaction(kSignals[j], &g_previous[j], nullptr);
            note_.reset();
            close_pipe();
            return false;
        }
    }
    installed_ = true;
    return true;
}

void EndSignals::remove() {
    if (installed_) {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        installed_ = false;
    }
    note_.reset();
    on_end_ = nullptr;
    close_pipe();
}
