// One request in the binary transfer mode on a text-mode link (see
// binary_request.h). The request and its reply are the library's own binary
// mode: the connection head's mode is switched to binary for the one request
// and its reply, and switched back whatever happens, so the sending and
// reading code is the same that a binary-mode connection runs.
#include "database/link/binary_request.h"

#include "database/link/request.h"
#include "database/link/tio.h"

namespace {

// The head runs in the binary mode while the object lives.
class BinaryMode {
  public:
    explicit BinaryMode(_talvik_head* head) : head_(head), kept_(head->transfer_mode) {
        head_->transfer_mode = 0;
    }
    ~BinaryMode() {
        // The head may have been freed by a disconnect on the way; only the
        // head still in use gets its mode back.
        if (talvik_current_head == head_) head_->transfer_mode = kept_;
    }
    BinaryMode(const BinaryMode&) = delete;
    BinaryMode& operator=(const BinaryMode&) = delete;

  private:
    _talvik_head* head_;
    int kept_;
};

}  // namespace

int tio_request_binary(int key, int database, int command, void* record, long record_number,
                       int size, int* currency) {
    const bool numbers_valid = database >= 0 && database <= 34 && command >= 0 && command <= 20;
    if (!talvik_current_head || talvik_current_head->transfer_mode != 2 || !numbers_valid) {
        tio_issue(key, database, command, record, record_number, size);
        return tio_recv_result(currency, nullptr, 0);
    }
    BinaryMode binary(talvik_current_head);
    if (tio_issue(key, database, command, record, record_number, size) < 0) return -1;
    return tio_recv_result(nullptr, nullptr, 0);
}

bool tio_is_binary_request(const char* data, size_t length) {
    if (!data || length != 34 || data[0] < '0' || data[0] > '9') return false;
    return tio_parse_binary_header(data, nullptr, nullptr, nullptr, nullptr);
}
