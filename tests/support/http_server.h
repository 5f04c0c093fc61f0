// A small HTTP server on the loopback interface for tests.
//
// It listens on 127.0.0.1 with a port chosen by the system, answers one
// connection at a time from its own thread, and sends each reply as scripted
// steps (bytes, optionally after a pause), so a test can serve a good reply, a
// slow one delivered in pieces, a truncated one or plain garbage.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct HttpStep {
    std::string bytes;
    int pause_ms = 0;  // waited before the bytes are sent
};

struct HttpReply {
    std::vector<HttpStep> steps;  // the connection is closed after the last step

    // A complete reply with a Content-Length header.
    static HttpReply make(int status, const std::string& body);
    // The same reply with its body delivered in pieces of the given size.
    static HttpReply slow(int status, const std::string& body, size_t piece, int pause_ms);
    // Headers promising the whole body, then only the first bytes of it.
    static HttpReply truncated(int status, const std::string& body, size_t sent);
    // Bytes that are not HTTP at all.
    static HttpReply raw(const std::string& bytes);
};

class HttpServer {
  public:
    // Called with the request target (path and query) of each request.
    using Handler = std::function<HttpReply(const std::string& target)>;

    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const;
    // "127.0.0.1:port"
    std::string host() const;
    // Targets of the requests served so far.
    std::vector<std::string> targets() const;
    // Bodies of the POST requests served so far.
    std::vector<std::string> uploads() const;

    // A loopback port on which nothing listens (bound, then closed).
    static int unused_port();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace testsupport
