// One HTTP GET to a network device through libcurl (see device_http.h); the
// transfers take the calling thread's stop (foundation/banner_waits.h).
#include "drivers/links/device_http.h"

#include <curl/curl.h>

#include <cstring>

#include "foundation/banner_waits.h"

namespace devicehttp {
namespace {

constexpr long kConnectSeconds = 5;
constexpr long kReplySeconds = 5;

struct Sink {
    std::string* text;
    size_t limit;
};

size_t on_bytes(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->text->size() < sink->limit)
        sink->text->append(data, std::min(n, sink->limit - sink->text->size()));
    return n;  // the rest is read and dropped so the exchange ends cleanly
}

CURL* start(const std::string& address, const std::string& port, const std::string& target) {
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;
    const std::string url = "http://" + address + ":" + port + target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    return curl;
}

}  // namespace

Result get(const std::string& address, const std::string& port, const std::string& target,
           size_t limit) {
    Result result;
    CURL* curl = start(address, port, target);
    if (!curl) {
        result.error = "no libcurl handle";
        return result;
    }
    Sink sink{&result.reply, limit};
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kConnectSeconds + kReplySeconds);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_bytes);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_bytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = CURLcode(banner_curl_perform(curl));
    long connect_code = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connect_code);
    curl_off_t connect_time = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_time);
    // A refused or unreachable device never connects, nor does a request
    // that libcurl would not send (an address or target it cannot read);
    // anything else (a reply, a silent device, a broken reply) happened on an
    // open connection.
    result.connected = rc != CURLE_COULDNT_CONNECT && rc != CURLE_COULDNT_RESOLVE_HOST &&
                       rc != CURLE_URL_MALFORMAT && rc != CURLE_UNSUPPORTED_PROTOCOL &&
                       !(rc == CURLE_OPERATION_TIMEDOUT && connect_time == 0);
    result.answered = !result.reply.empty();
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = int(status);
    if (rc != CURLE_OK) result.error = curl_easy_strerror(rc);
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) banner_stop_came();
    return result;
}

bool send_only(const std::string& address, const std::string& port, const std::string& target) {
    CURL* curl = start(address, port, target);
    if (!curl) return false;
    // The connection must outlive the perform for the write that follows.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode connected = CURLcode(banner_curl_perform(curl));
    bool sent = connected == CURLE_OK;
    if (sent) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + address + ":" +
                                    port + "\r\n\r\n";
        size_t done = 0;
        // A fresh connection takes a request this small at once; a busy one
        // is not waited for (the device is reset, its answer is not read).
        for (int tries = 0; done < request.size() && tries < 100; ++tries) {
            size_t n = 0;
            const CURLcode rc =
                curl_easy_send(curl, request.data() + done, request.size() - done, &n);
            if (rc != CURLE_OK && rc != CURLE_AGAIN) break;
            done += n;
        }
        sent = done == request.size();
    }
    curl_easy_cleanup(curl);  // closes the connection right after the write
    if (connected == CURLE_ABORTED_BY_CALLBACK) banner_stop_came();
    return sent;
}

std::string masked(const std::string& text) {
    static constexpr std::string_view kKey = "password=";
    std::string out = text;
    size_t at = 0;
    while ((at = out.find(kKey, at)) != std::string::npos) {
        const size_t start = at + kKey.size();
        size_t end = start;
        while (end < out.size() && out[end] != '&' && out[end] != ' ' && out[end] != '\r' &&
               out[end] != '\n')
            ++end;
        out.replace(start, end - start, "****");
        at = start + 4;
    }
    return out;
}

}  // namespace devicehttp
