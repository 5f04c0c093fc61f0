// Service tables: structs whose members are all function pointers, which a
// higher floor fills at start-up so that a lower one can call up into it
// (the desktop's bridge, the device drivers, the port services). Tests
// register recording fakes into the same tables.
//
// Rules. A registration takes every entry the caller set and leaves the others
// as they are; a reset puts the whole table back to its default value. Both
// work on the table as a value, never member by member, so a member added to
// a table can never be forgotten by its registration or its reset (a
// hand-written list of members did drift once). A table read by one thread
// while another may register into it is a PublishedServiceTable: readers get
// a whole, never a half-written, table without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <type_traits>

// Copies every entry that `from` sets (non-null) into `into`. The table is
// walked slot by slot: every member is one pointer, and a null pointer is all
// zero bytes on every platform this builds for.
template <typename Table>
void service_table_take(Table& into, const Table& from) {
    using Slot = void (*)();
    static_assert(std::is_trivially_copyable_v<Table> && std::is_standard_layout_v<Table>,
                  "a service table holds only pointers");
    static_assert(sizeof(Table) % sizeof(Slot) == 0 && alignof(Table) == alignof(Slot),
                  "a service table holds only pointers");
    auto* to = reinterpret_cast<unsigned char*>(&into);
    const auto* source = reinterpret_cast<const unsigned char*>(&from);
    for (std::size_t at = 0; at < sizeof(Table); at += sizeof(Slot)) {
        Slot entry;
        std::memcpy(&entry, source + at, sizeof entry);
        if (entry) std::memcpy(to + at, &entry, sizeof entry);
    }
}

// A service table shared between threads. Each registration or reset builds
// a new value and publishes it; the values published before are kept (a
// reader on another thread may still be using one), which costs one table per
// registration: a handful in a program's life, one per test in a test run.
template <typename Table>
class PublishedServiceTable {
public:
    PublishedServiceTable() : kept_{Table{}}, current_{&kept_.front()} {}
    PublishedServiceTable(const PublishedServiceTable&) = delete;
    PublishedServiceTable& operator=(const PublishedServiceTable&) = delete;

    // The table in force.
    const Table& get() const { return *current_.load(std::memory_order_acquire); }
    // Takes every entry `entries` sets; the others stay.
    void take(const Table& entries) {
        std::lock_guard<std::mutex> lock(write_);
        Table next = get();
        service_table_take(next, entries);
        publish(next);
    }
    // Back to the default value (every entry null).
    void reset() {
        std::lock_guard<std::mutex> lock(write_);
        publish(Table{});
    }

private:
    void publish(const Table& table) {
        kept_.push_back(table);
        current_.store(&kept_.back(), std::memory_order_release);
    }

    std::mutex write_;
    std::deque<Table> kept_;  // a deque never moves what it holds
    std::atomic<const Table*> current_;
};
