// A fake command-API endpoint for tests, on 127.0.0.1 with a port chosen by
// the system.
//
// It accepts connections one after the other from its own thread; on each it
// sends the greeting (when not empty, with its NUL), then hands every
// NUL-terminated text it reads to the script, which answers with the replies
// to send (each followed by a NUL) or closes the connection. Every byte read
// is recorded, NULs included.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct ApiAnswer {
    std::vector<std::string> replies;
    bool close = false;  // close the connection after the replies
};

class FakeApiServer {
  public:
    using Script = std::function<ApiAnswer(const std::string& text)>;
    FakeApiServer(std::string greeting, Script script);
    ~FakeApiServer();
    FakeApiServer(const FakeApiServer&) = delete;
    FakeApiServer& operator=(const FakeApiServer&) = delete;

    int port() const;
    // The bytes read so far, NULs included.
    std::string received() const;
    // Connections accepted so far.
    int connections() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace testsupport
