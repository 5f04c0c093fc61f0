// A pseudo-terminal pair standing in for a serial line: the port side is the
// slave (opened by path like a real port), the device side is the master.
#pragma once

#include <string>

namespace testsupport {

class PtyPair {
  public:
    PtyPair();  // throws when no pair can be made
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The path to open as the port.
    const std::string& port_path() const { return path_; }
    // The device end, non-blocking.
    int device() const { return master_; }
    // Bytes the device end received so far (reads what is there, waits for none).
    std::string device_read();
    // Writes to the device end and waits (bounded) until the port side sees them.
    void device_write(const std::string& bytes);
    // Fills the line until the port side can write no more; returns the bytes written.
    size_t fill_from_port_side();

  private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays up between opens
    std::string path_;
};

}  // namespace testsupport
