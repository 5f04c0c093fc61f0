// The command API's line protocol, sending side (see client_api.h).
//
// Replies are read at most 100 bytes at a time; a peer that sends several
// NUL-terminated replies in one segment has each of them handled in turn,
// and a reply longer than one read is put together again.
// The upload runs on its own thread, started before the announcement as the
// server expects the body while it answers, and is joined before returning.
#include "drivers/links/client_api.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "database/records/hardware_record.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/syspa.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"

namespace {

constexpr const char* kDefaultPort = "6530";
// The server's file-upload script below /~tollgar/bin/; a setting.
constexpr const char* kUploadScriptKey = "CLIENT_API_UPLOAD_SCRIPT";
constexpr const char* kUploadScript = "api_file_upload.cgi";
// The web port of the upload host (80 unless set).
constexpr const char* kUploadPortKey = "CLIENT_API_UPLOAD_PORT";

// Set by the banner program's test option on the banner thread; the drop
// folders' thread reads it too.
std::mutex g_server_address_lock;
std::string g_server_address;

std::string server_address_override() {
    std::lock_guard g(g_server_address_lock);
    return g_server_address;
}

struct Endpoint {
    std::string host, address, port;
};

// The endpoint of the server route; false when the hosted server's
// information cannot be read. The system record's node name is the server
// when nothing names one.
bool server_endpoint(Endpoint& e, const std::string& system_node) {
    char value[200] = {};
    e.port = config_get_key(nullptr, "API_PORT", value, sizeof value) == 0
                 ? trimmed(field_text(value, sizeof value, " \r\n"))
                 : kDefaultPort;
    if (e.port.empty()) e.port = kDefaultPort;
    char first[200] = {}, last[200] = {};
    char hosted[200] = {};
    if (SystemHostedServerGetName(hosted, sizeof hosted) > 0 && hosted[0]) {
        std::printf("Hosted server found %s\n", hosted);
        char info[501] = {};
        if (SystemHostedServerGetInformation(hosted, info, 500) != 1) {
            std::printf("Error: \n%s\n\n", info);
            return false;
        }
        std::printf("Hosted server info:\n%s\n\n", info);
        if (const char* line = std::strstr(info, "WINRSH_SERVER")) {
            config_split_server_line(line, first, sizeof first, last, sizeof last);
            e.host = first;
            e.address = last;
        }
        if (const char* p = std::strstr(info, "API_PORT")) {
            p += 8;
            while (*p == ' ') ++p;
            std::string port(p, strnlen(p, 9));
            port = port.substr(0, port.find_first_of("\r\n"));
            if (!port.empty()) e.port = port;
        }
    } else if (config_get_key(nullptr, "WINRSH_SERVER", value, sizeof value) == 0) {
        config_split_server_line(value, first, sizeof first, last, sizeof last);
        e.host = first;
        e.address = last;
    } else {
        e.host = system_node;
    }
    if (const std::string address = server_address_override(); !address.empty())
        e.address = address;
    return true;
}

Endpoint device_endpoint(const _hard& r) {
    Endpoint e;
    e.port = trimmed(field_text(r.terminal_server_port, sizeof r.terminal_server_port, " \r\n"));
    if (e.port.empty()) e.port = kDefaultPort;
    e.host = trimmed(field_text(r.node_name, sizeof r.node_name, " \r\n"));
    e.address = trimmed(field_text(r.terminal_server_ip, sizeof r.terminal_server_ip, " \r\n"));
    return e;
}

bool send_text(int socket, const std::string& text) {
    return SystemSocketWrite(socket, text.c_str(), int(text.size()) + 1) == 0;
}

// The next reply: the NUL-terminated texts of the reads, kept for the next
// calls; "" when the read gives nothing. A read that fills its 100 bytes
// without ending on a NUL stopped inside a text, which the next read goes on
// with: a long reply stays one reply, and the rest of it is never taken for
// the answer to what is sent next. The last text of a shorter read is whole
// even without its NUL.
class Replies {
  public:
    explicit Replies(int socket) : socket_(socket) {}
    std::string next(int seconds) {
        while (pending_.empty()) {
            constexpr int kRead = 100;
            char buffer[kRead + 1] = {};
            const int n = SystemSocketReadTimeout(socket_, buffer, kRead, seconds);
            if (n <= 0) {
                // The rest of a cut text never came: what came is the reply.
                if (partial_.empty()) return "";
                pending_.push_back(std::exchange(partial_, {}));
                break;
            }
            size_t at = 0;
            while (at < size_t(n)) {
                const size_t len = strnlen(buffer + at, size_t(n) - at);
                partial_.append(buffer + at, len);
                at += len;
                const bool ended = at < size_t(n);  // its NUL came in this read
                if (ended) ++at;
                if ((ended || n < kRead) && !partial_.empty())
                    pending_.push_back(std::exchange(partial_, {}));
            }
            if (pending_.empty() && partial_.empty()) return "";
        }
        std::string r = pending_.front();
        pending_.erase(pending_.begin());
        return r;
    }

  private:
    int socket_;
    std::vector<std::string> pending_;
    std::string partial_;  // a text cut at the end of a full read
};

size_t drop(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Posts the file's bytes to the upload script; the reply is not read. Runs
// on a thread of its own that takes the stop of the thread that started it.
void upload(const std::string& url, const std::string& path, platform::Handle stop) {
    banner_wait_set_thread_stop(stop);
    std::ifstream in(path, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CURL* curl = curl_easy_init();
    if (!curl) return;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, drop);
    // No "Expect: 100-continue" round: the body goes at once.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode rc = CURLcode(banner_curl_perform(curl));
    if (rc != CURLE_OK)
        log_printf(3, 1, "", "HardwareSendInformationToClientAPI upload error '%s'",
                   curl_easy_strerror(rc));
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
}

// The file step; false when the server refused the file (a reply starting
// with "3"): the command that goes with the file is then not sent, and the
// caller keeps the file for a later try. A file that cannot be sent at all
// (no path, no bytes) is only logged and the command still goes.
bool file_step(int socket, Replies& replies, const Endpoint& e, const char* file) {
    struct stat st{};
    const std::string path = file;
    // A path holds "/"; a file of no bytes is not sent.
    if (path.find('/') == std::string::npos || ::stat(file, &st) != 0 || st.st_size < 1) {
        log_printf(3, 1, "", "HardwareSendInformationToClientAPI file error %s.", file);
        return true;
    }
    char dtsec[16] = {};
    datetime_now_dtsec(dtsec);
    const std::string stamp = trimmed(field_text(dtsec, sizeof dtsec, " \r\n"));
    const std::string name = url_escape(path.substr(path.rfind('/') + 1), UrlKeep::blank_hash);
    char script[200] = {};
    config_get_string(nullptr, kUploadScriptKey, script, sizeof script, kUploadScript);
    char port[16] = {};
    config_get_string(nullptr, kUploadPortKey, port, sizeof port, "");
    const std::string host = e.address.empty() ? e.host : e.address;
    const std::string url = "http://" + host + (port[0] ? std::string(":") + port : "") +
                            "/~tollgar/bin/" + script + "?" + stamp + "." + name;
    // Joined on every way out, also when a stop ends this thread meanwhile.
    std::jthread poster(upload, url, path, banner_wait_stop_event());
    // The whole path, however long: a cut one would name another file and
    // lose the line end.
    const std::string line =
        "RECEIVEFILE " + std::to_string(long(st.st_size)) + " " + stamp + " " + path + "\n";
    if (send_text(socket, line)) {
        for (;;) {
            const std::string reply = replies.next(300);
            if (reply.empty() || reply.find("220 TALVIK FILE RECEIVED") != std::string::npos)
                break;
            if (reply.find("290 TALVIK RECEIVED") != std::string::npos) {
                char home[200] = {};
                config_get_home(home, sizeof home);
                std::ofstream out(std::string(home) + "/transfer.txt",
                                  std::ios::binary | std::ios::trunc);
                out << reply;
                continue;
            }
            if (reply[0] == '3') {
                log_printf(3, 1, "", "HardwareSendInformationToClientAPI error '%s'.",
                           reply.c_str());
                return false;
            }
        }
    }
    return true;
}

// The exchange with the endpoint; `client` names the node in log lines.
int send_information(const Endpoint& e, const std::string& client, const char* command, int log,
                     const char* file) {
    const int socket = SystemSocketConnect(e.host.c_str(), e.address.c_str(), e.port.c_str(), 60);
    if (socket < 0) {
        if (log)
            log_printf(3, 1, "", "HardwareSendInformationToClientAPI client '%s' is offline.",
                       client.c_str());
        return 0;
    }
    const SocketGuard connection(socket);  // closed on every way out, a stop's too
    Replies replies(socket);
    int result = 0;
    const std::string greeting = replies.next(20);
    if (greeting.empty()) {
        if (log)
            log_printf(3, 1, "", "HardwareSendInformationToClientAPI read timeout '%s'",
                       client.c_str());
    } else if (greeting.find("200 TALVIK API") == std::string::npos) {
        if (log)
            log_printf(3, 1, "", "HardwareSendInformationToClientAPI connection denied for '%s'",
                       client.c_str());
    } else if (file && !file_step(socket, replies, e, file)) {
        // The server refused the file: its command waits for it (answer 0).
    } else if (send_text(socket, command ? command : "") && !replies.next(20).empty()) {
        if (log)
            log_printf(3, 1, "", "HardwareSendInformationToClientAPI client '%s' successful.",
                       client.c_str());
        result = 1;
    }
    return result;
}

}  // namespace

void ClientAPISetServerAddress(const char* address) {
    std::lock_guard g(g_server_address_lock);
    g_server_address = address ? trimmed(field_text(address, std::strlen(address), " \r\n")) : "";
}

int HardwareSendInformationToClientAPI(const char* command, int log, int server_route,
                                       const char* file) {
    // The tables are closed between connections: nothing to send then.
    const _hard* rec = db_hard_record();
    if (!rec) return 0;
    Endpoint e;
    if (server_route) {
        char node[32] = {};
        if (!server_endpoint(e, system_node_name(node, sizeof node))) return 0;
    } else {
        e = device_endpoint(*rec);
    }
    return send_information(e, trimmed(field_text(rec->node_name, sizeof rec->node_name, " \r\n")), command, log, file);
}

int ClientAPISendToServer(const char* client, const char* system_node, const char* command,
                          const char* file) {
    Endpoint e;
    if (!server_endpoint(e, system_node ? system_node : "")) return 0;
    return send_information(e, client ? client : "", command, 0, file);
}

int ClientAPIDailyPresentation(const char* pin, const char* folder, const char* message,
                               const char* address) {
    char text[400];
    std::snprintf(text, sizeof text, "QUENAT_PIN=%s\nSENDTO=%s\nDIR=%s\nMESSAGENAME=%s\nSEND\nQUIT\n",
                  pin, pin, folder, message);
    ClientAPISetServerAddress(address);
    const int sent = HardwareSendInformationToClientAPI(text, 0, 1, nullptr);
    ClientAPISetServerAddress(nullptr);
    return sent;
}
