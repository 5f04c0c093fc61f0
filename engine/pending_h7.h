// Temporary stand-ins for routines other modules provide, with a small control
// so that tests can make the link connect, fail or be lost. Removed as the
// real modules land (the link and tables: database helper; engine start-up,
// node loop, client sync, multicast and routing: later engine work; display
// drivers and browser-sign pages: devices).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

// ---- server link (provided by database/link) ----
extern int talvik_link_mode;
extern int talvik_compression;  // transfer mode of new connection heads: 2, text
int talvik_client_connect(int argc, const char* const* argv);
void talvik_client_disconnect();
int talvik_client_recv_first_packet(char* version, int version_size, long* server_pid,
                                    long* server_wpid, char* server_time, int server_time_size);
int talvik_client_send_first_packet(int transfer_mode);
void talvik_client_read_timeouts(const char* text, int size);
int talvik_format_name_and_ip(char* output, int size, const char* node_name);
int system_version_differs(const char* server_version, const char* own_version);
void system_set_node_name(const char* name);
int talvik_get_head();
// Writes the PID and WPID texts into the current connection head.
void talvik_head_set_pid_texts(const char* pid, const char* wpid, const char* node_name);
int tio_send_packet(const char* data, int length, int flag);
int tio_recv_packet(char* buffer, int size, int* last);
int tio_link_failed();
char* wtc_format_pid(char* field, int size, long number);
int ClientSockGetState();
void ClientSockSetState(int state);
// ---- system-parameter table (provided by database/tables) ----
int system_get_name(char* output, int size, char* full_name, int full_size, int pad);
long system_set_server_time(const char* server_time);
int system_is_database_node();
// ---- engine start-up, sync, node loop, multicast, routing (provided by later engine work) ----
int banner_init(int ignore_delete_broadcast, int purge, long sync_record, int api_only);
int banner_free_hardware();
int banner_close_databases();
void board_init();
int banner_client_sync(long sync_record, int flag);
void banner_show_lost_connection();
int MulticastListenerStart();
int check_banner_node_commands();
int banner_route_line_allows(int route, const char* number, int reload);
// ---- display drivers and browser-sign pages (provided by devices) ----
void CECSetDebug();
void NECSetDebug();
void SamsungSetDebug();
void PrometheanSetDebug();
void AVerSetDebug();
void Smartboard6000SetDebug();
void NewlineInteractiveSetDebug();
void ClearTouchSetDebug();
void ClevertouchSetDebug();
void ViewsonicSetDebug();
void PelcoSetDebug();
void EpsonSetDebug();
void SunBrightSetDebug();
void SharpSetDebug();
void SonySetDebug();
void LGSetDebug();
void ProliteSetRunGroupMode(int mode);
void LCDApplySettings(void* device, const char* model, const char* text);
void BrowserSignCreateNewMessageFlash();
void BrowserSignCreateRedirectPage(const char* address);

// ---- test control of the stand-ins ----
struct PendingH7 {
    // What the stand-ins answer.
    int connect_result = 0;     // talvik_client_connect: 0 connected, 1 failed
    int recv_first_result = 0;  // talvik_client_recv_first_packet
    std::string server_version = "05.00.32";
    int send_first_result = 0;  // talvik_client_send_first_packet
    int answer_result = 10;     // tio_recv_packet: bytes of the server's answer
    int banner_init_result = 0;
    int node_loop_result = 0;  // check_banner_node_commands
    int database_node = 0;
    std::atomic<int> link_failed{0};  // tio_link_failed; cleared by connect and disconnect
    std::string node_name = "ROOM101";
    // Run inside each node-loop call instead of its default wait for the
    // socket (WaitForBannerEvent kind 2, 2000 ms); null for the default.
    void (*node_loop_hook)() = nullptr;
    // What the stand-ins saw.
    std::atomic<int> connects{0}, disconnects{0}, first_packets_sent{0}, banner_inits{0}, syncs{0};
    std::atomic<int> node_loops{0}, lost_shown{0}, hardware_freed{0}, databases_closed{0};
    std::atomic<int> board_inits{0}, multicast_starts{0}, route_reloads{0};
    std::atomic<pid_t> banner_tid{0};  // the thread that last connected
    std::vector<std::string> packets_sent;
    std::vector<std::string> driver_calls;
    std::atomic<int> client_state{0};
};
PendingH7& pending_h7();
// Back to a fresh control (tests).
void pending_h7_reset();
