// The hosted-server look-up: the entry of this installation fetched over HTTP
// from a directory host (libcurl), kept in "lasthosted.txt" for when no
// directory host can be reached.
//
// The reply is read to its end and checked before anything uses it: a
// complete HTTP reply, status 200, a body of text that fits the caller's
// buffer. The entry becomes start arguments of the engine, so nothing of it
// ever reaches a shell.
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/clock.h"

namespace {

constexpr const char* kFunction = "SystemHostedServerGetInformation()";
constexpr long kConnectSeconds = 5;
constexpr long kReplySeconds = 10;

bool g_verbose = false;

// The directory host of the suite's hosted servers (setting HOSTED_DIRECTORY_HOST).
std::string directory_host() {
    char host[200];
    if (config_get_key(nullptr, "HOSTED_DIRECTORY_HOST", host, sizeof host) == 0 && host[0])
        return host;
    return "hosted.tollgar.net";
}

// A host name, dotted address or bracketed IPv6 address with an optional port.
bool valid_host(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return false;
    return true;
}

// Text that may be handed on: no NUL and no control characters but TAB, CR and LF.
bool valid_text(const std::string& body) {
    for (unsigned char c : body)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return false;
    return true;
}

struct Reply {
    bool transferred = false;  // a complete HTTP reply arrived
    bool too_big = false;
    long status = 0;
    std::string body;
    std::string error;
};

struct Sink {
    std::string* body;
    size_t limit;
    bool too_big = false;
};

size_t on_data(char* data, size_t one, size_t count, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    size_t n = one * count;
    if (sink->body->size() + n > sink->limit) {
        sink->too_big = true;
        return 0;  // ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

Reply http_get(const std::string& host, const std::string& entry, size_t limit) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Reply reply;
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = "no curl handle";
        return reply;
    }
    std::string url = "http://" + host + "/~tollgar/hosted/" +
                      url_escape(entry, UrlKeep::unreserved) +
                      "?No-Cache=" + std::to_string(long(platform::clock_time()));
    if (g_verbose) {
        std::printf("%s connecting to %s\n", kFunction, host.c_str());
        std::printf("data: GET %s\n", url.c_str());
    }
    Sink sink{&reply.body, limit};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kConnectSeconds + kReplySeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = CURLcode(banner_curl_perform(curl));
    reply.too_big = sink.too_big;
    if (rc == CURLE_OK) {
        reply.transferred = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    } else {
        reply.error = curl_easy_strerror(rc);
    }
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) banner_stop_came();
    return reply;
}

bool is_not_found(const Reply& r) {
    return r.status == 404 || r.body.find("404 Not Found") != std::string::npos;
}

void set_error(char* output, int size, const char* format, const std::string& what) {
    char line[300];
    std::snprintf(line, sizeof line, format, what.c_str());
    log_printf(3, 0, "", "%s", line);
    string_copy_max(output, line, size);
}

}  // namespace

void SystemSetVerbose() {
    g_verbose = true;
}

int SystemHostedServerGetName(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (config_get_key(nullptr, "HOSTED_SERVER", buffer, size) != 0) return 0;
    string_trim_white(buffer);
    return 1;
}

char* SystemHostedServerLastPath(char* buffer, int size) {
    string_copy_max(buffer, get_home_directory(nullptr, 0), size);
    string_append_max(buffer, "/lasthosted.txt", size);
    return buffer;
}

int SystemHostedServerLoadLast(char* buffer, int size) {
    char path[300];
    SystemHostedServerLastPath(path, sizeof path);
    return SystemReadFile(buffer, size, path);
}

int SystemHostedServerSaveLast(const char* text) {
    char path[300];
    SystemHostedServerLastPath(path, sizeof path);
    return SystemWriteFile(text, -1, path, 0);
}

int SystemHostedServerGetInformation(const char* name, char* output, int size) {
    if (!output || size < 2) return -1;
    output[0] = '\0';
    if (!name) name = "";
    const size_t limit = size_t(size - 1);

    std::string host, entry;
    const char* start = string_skip_blanks(name);
    if (std::strchr(start, ' ')) {
        const char* blank = std::strchr(start, ' ');
        host.assign(start, blank);
        entry = string_skip_blanks(blank + 1);
    } else {
        host = directory_host();
        entry = start;
    }
    entry = trimmed_end(entry, kCutWhite);
    if (!valid_host(host)) {
        set_error(output, size, "SystemHostedServerGetInformation() error for %s.", host);
        return -1;
    }

    Reply reply = http_get(host, entry, limit);
    if (!reply.transferred && !reply.too_big) {
        int cached = SystemHostedServerLoadLast(output, size);
        if (cached > 0) return 1;
        output[0] = '\0';
        log_printf(3, 0, "", "%s %s: %s", kFunction, host.c_str(), reply.error.c_str());
        set_error(output, size, "SystemHostedServerGetInformation() error for %s.", host);
        return -1;
    }
    if (g_verbose) std::printf("Bytes Returned: %d max: %d\n", int(reply.body.size()), size);
    if (reply.too_big || !valid_text(reply.body)) {
        log_printf(3, 0, "", "%s invalid reply from %s (%d bytes).", kFunction, host.c_str(),
                   int(reply.body.size()));
        return 0;
    }
    if (reply.body.empty()) return 0;

    int result = 0;
    if (reply.status == 200 && !is_not_found(reply)) {
        reply.body = trimmed_end(reply.body, kCutWhite);
        string_copy_max(output, reply.body.c_str(), size);
        SystemHostedServerSaveLast(output);
        return 1;
    }
    if (!is_not_found(reply)) return 0;

    // Not known to this directory host: ask the others the suite keeps.
    if (g_verbose) std::printf("%s checking other_hosted\n", kFunction);
    Reply list = http_get(directory_host(), "other_hosted", 1000);
    if (!list.transferred && !list.too_big) {
        set_error(output, size, "SystemHostedServerGetInformation() error for other_hosted %s.",
                  "");
        return -1;
    }
    if (list.too_big || list.body.empty() || !valid_text(list.body) || is_not_found(list) ||
        list.status != 200) {
        if (g_verbose) std::printf("%s 404 not found\n", kFunction);
        return 0;
    }
    if (g_verbose) std::printf("%s other_hosted returned:\n%s\n", kFunction, list.body.c_str());

    size_t pos = 0;
    while (pos < list.body.size()) {
        size_t end = list.body.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = list.body.size();
        std::string other = list.body.substr(pos, std::min<size_t>(end - pos, 99));
        pos = end + 1;
        other = trimmed_end(other, kCutWhite);
        if (other.empty()) continue;
        if (g_verbose) std::printf("%s checking %s.\n", kFunction, other.c_str());
        if (!valid_host(other)) {
            log_printf(3, 0, "", "%s refused directory host %s.", kFunction, other.c_str());
            continue;
        }
        Reply r = http_get(other, entry, limit);
        if (!r.transferred && !r.too_big) {
            log_printf(3, 0, "", "SystemHostedServerGetInformation() error for %s.", other.c_str());
            result = -1;
            continue;
        }
        if (!r.too_big && r.status == 200 && valid_text(r.body) &&
            r.body.find("HOSTED_SERVER") != std::string::npos && !is_not_found(r)) {
            r.body = trimmed_end(r.body, kCutWhite);
            string_copy_max(output, r.body.c_str(), size);
            if (g_verbose) {
                std::printf("%s FOUND %s at %s\n", kFunction, entry.c_str(), other.c_str());
                std::printf("%s return was %s\n", kFunction, output);
            }
            return 1;
        }
        output[0] = '\0';
    }
    return result;
}
