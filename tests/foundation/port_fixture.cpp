// Shared helpers of the serial and socket tests (see port_fixture.h).
#include "tests/foundation/port_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/thread_state.h"

#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "foundation/banner_events.h"
#include "foundation/port_services.h"
#include "foundation/strings.h"
#include "platform/event.h"

namespace porttest {

namespace {

struct FakeDevice {
    char ip_address[16];
    int port_handle;
};

const FakeDevice* as_fake(const _hardware* d) {
    return reinterpret_cast<const FakeDevice*>(d);
}

}  // namespace

PortCalls& port_calls() {
    static PortCalls c;
    return c;
}

void install_port_fakes() {
    port_calls() = PortCalls{};
    PortServices s{};
    s.gui_port_error = [](int index, int code) {
        ++port_calls().port_errors;
        port_calls().last_port_error_index = index;
        port_calls().last_port_error_code = code;
    };
    s.gui_port_warning = [](int index, int) {
        ++port_calls().port_warnings;
        port_calls().last_port_warning_index = index;
        return 0;
    };
    s.tio_link_failed = [] { return port_calls().link_failed; };
    s.client_sock_send = [](int socket, const char* data, int length) {
        ssize_t n = send(socket, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        return n < 0 ? -1 : int(n);
    };
    s.port_bytes_ready = [](_hardware* device, int handle) {
        int n = 0;
        if (handle < 0 || !device || ioctl(handle, FIONREAD, &n) != 0) return 0;
        return n > 0 ? n : 0;
    };
    s.hardware_report_port = [](_hardware* d) {
        return d ? "ID:'test'" : "HardwareReportPort(NULL)";
    };
    s.hardware_ip_address = [](const _hardware* d) { return d ? as_fake(d)->ip_address : ""; };
    s.hardware_port_handle = [](const _hardware* d) { return d ? as_fake(d)->port_handle : -1; };
    s.device_write_failed = [](_hardware*) { ++port_calls().device_write_failures; };
    port_services_register(s);
    CreateBannerEvents();
    BuildBannerWaitSets();
    BannerClearTerminating();
    platform::event_reset(GetBannerEvent(kBannerStopEvent));
}

_hardware* fake_device(const char* ip_address, int handle) {
    auto* d = new FakeDevice{};
    string_copy_max(d->ip_address, ip_address, sizeof d->ip_address);
    d->port_handle = handle;
    return reinterpret_cast<_hardware*>(d);
}

void free_fake_device(_hardware* device) {
    delete reinterpret_cast<FakeDevice*>(device);
}

bool asleep_or_ended(pid_t tid, const platform::Thread& thread) {
    return testsupport::eventually(
        [&] { return thread.has_ended() || testsupport::thread_state(tid) == 'S'; });
}

}  // namespace porttest
