// Temporary stand-ins (see pending_h7.h); each answers as its control says.
#include "engine/pending_h7.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include <unistd.h>

#include "foundation/banner_events.h"
#include "foundation/strings.h"
#include "platform/mutex.h"

PendingH7& pending_h7() {
    static PendingH7 p;
    return p;
}

void pending_h7_reset() {
    PendingH7& p = pending_h7();
    p.~PendingH7();
    new (&p) PendingH7{};
}

// Provided by database/link.
// talvik_link_mode: the table layer's stand-in serves until the link lands.
int talvik_compression = 2;

int talvik_client_connect(int, const char* const*) {
    auto& p = pending_h7();
    p.banner_tid = pid_t(gettid());
    ++p.connects;
    p.link_failed = 0;
    if (p.connect_result != 0) {
        talvik_link_mode = 0;
        return 1;
    }
    talvik_link_mode = 2;
    ClientSockSetState(1);
    return 0;
}

void talvik_client_disconnect() {
    auto& p = pending_h7();
    ++p.disconnects;
    p.link_failed = 0;
    ClientSockSetState(0);
}

int talvik_client_recv_first_packet(char* version, int version_size, long* server_pid,
                                    long* server_wpid, char* server_time, int server_time_size) {
    auto& p = pending_h7();
    if (p.recv_first_result < 0) return -1;
    string_copy_max(version, p.server_version.c_str(), version_size);
    if (server_pid) *server_pid = 4242;
    if (server_wpid) *server_wpid = 17;
    string_copy_max(server_time, " 1000000000", server_time_size);
    return 0;
}

int talvik_client_send_first_packet(int) {
    ++pending_h7().first_packets_sent;
    return pending_h7().send_first_result;
}

void talvik_client_read_timeouts(const char*, int) {}

int talvik_format_name_and_ip(char* output, int size, const char* node_name) {
    std::snprintf(output, size_t(size), "NODE=\"%s\" IP=\"127.0.0.1\" ",
                  node_name ? node_name : pending_h7().node_name.c_str());
    return 0;
}

int system_version_differs(const char*, const char*) {
    return 0;
}

void system_set_node_name(const char*) {}

int talvik_get_head() {
    return 0;
}

void talvik_head_set_pid_texts(const char*, const char*, const char*) {}

int tio_send_packet(const char* data, int length, int) {
    if (pending_h7().link_failed) return -1;
    pending_h7().packets_sent.emplace_back(data, size_t(length));
    return 11 + length;
}

int tio_recv_packet(char* buffer, int size, int* last) {
    if (pending_h7().link_failed) return -1;
    if (buffer && size > 0) buffer[0] = '\0';
    if (last) *last = 1;
    return pending_h7().answer_result;
}

int tio_link_failed() {
    return pending_h7().link_failed;
}

char* wtc_format_pid(char* field, int size, long number) {
    std::snprintf(field, size_t(size), "%10ld", number);
    return field;
}

int ClientSockGetState() {
    platform::Mutex* m = GetBannerMutex(0);
    if (m) m->lock();
    const int s = pending_h7().client_state;
    if (m) m->unlock();
    return s;
}

void ClientSockSetState(int state) {
    platform::Mutex* m = GetBannerMutex(0);
    if (m) m->lock();
    pending_h7().client_state = state;
    if (m) m->unlock();
}

// Provided by database/tables.
int system_get_name(char* output, int size, char* full_name, int full_size, int pad) {
    const std::string& n = pending_h7().node_name;
    if (pad)
        string_copy_pad(output, n.c_str(), size);
    else
        string_copy_max(output, n.c_str(), size);
    if (full_name) string_copy_max(full_name, n.c_str(), full_size);
    return n.empty() ? 1 : 0;
}

long system_set_server_time(const char*) {
    return 0;
}

int system_is_database_node() {
    return pending_h7().database_node;
}

// Provided by later engine work.
int banner_init(int, int, long, int) {
    ++pending_h7().banner_inits;
    return pending_h7().banner_init_result;
}

int banner_free_hardware() {
    ++pending_h7().hardware_freed;
    return 0;
}

int banner_close_databases() {
    ++pending_h7().databases_closed;
    return 0;
}

void board_init() {
    ++pending_h7().board_inits;
}

int banner_client_sync(long, int) {
    ++pending_h7().syncs;
    return 0;
}

void banner_show_lost_connection() {
    ++pending_h7().lost_shown;
}

int MulticastListenerStart() {
    ++pending_h7().multicast_starts;
    return 0;
}

int check_banner_node_commands() {
    auto& p = pending_h7();
    ++p.node_loops;
    if (p.node_loop_hook)
        p.node_loop_hook();
    else
        WaitForBannerEvent(2, 2000);  // the server's reply
    return p.node_loop_result;
}

int banner_route_line_allows(int, const char*, int reload) {
    if (reload) ++pending_h7().route_reloads;
    return 0;
}

// Provided by devices.
#define TG_DRIVER_STUB(name)                           \
    void name() {                                      \
        pending_h7().driver_calls.emplace_back(#name); \
    }
TG_DRIVER_STUB(CECSetDebug)
TG_DRIVER_STUB(NECSetDebug)
TG_DRIVER_STUB(SamsungSetDebug)
TG_DRIVER_STUB(PrometheanSetDebug)
TG_DRIVER_STUB(AVerSetDebug)
TG_DRIVER_STUB(Smartboard6000SetDebug)
TG_DRIVER_STUB(NewlineInteractiveSetDebug)
TG_DRIVER_STUB(ClearTouchSetDebug)
TG_DRIVER_STUB(ClevertouchSetDebug)
TG_DRIVER_STUB(ViewsonicSetDebug)
TG_DRIVER_STUB(PelcoSetDebug)
TG_DRIVER_STUB(EpsonSetDebug)
TG_DRIVER_STUB(SunBrightSetDebug)
TG_DRIVER_STUB(SharpSetDebug)
TG_DRIVER_STUB(SonySetDebug)
TG_DRIVER_STUB(LGSetDebug)
TG_DRIVER_STUB(BrowserSignCreateNewMessageFlash)
#undef TG_DRIVER_STUB

void ProliteSetRunGroupMode(int mode) {
    pending_h7().driver_calls.push_back("ProliteSetRunGroupMode " + std::to_string(mode));
}

void LCDApplySettings(void*, const char*, const char*) {}

void BrowserSignCreateRedirectPage(const char*) {
    pending_h7().driver_calls.emplace_back("BrowserSignCreateRedirectPage");
}
