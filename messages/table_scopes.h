// Scopes that the list and distribution code wraps around its look-ups: each
// selects a key (or sets a switch) for its life and puts back what the caller
// had on every way out, so that a caller's walk keeps its key.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock; a scope puts the key back on the same thread that took it.
#pragma once

#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/system/small_tables.h"

namespace messages_detail {

template <int (*Get)(), int (*Set)(int)>
class key_scope {
  public:
    explicit key_scope(int key) : previous_(Get()) { Set(key); }
    ~key_scope() { Set(previous_); }
    key_scope(const key_scope&) = delete;
    key_scope& operator=(const key_scope&) = delete;

  private:
    int previous_;
};

using list_key_scope = key_scope<db_list_getkey, db_list_setkey>;
using dist_key_scope = key_scope<db_dist_getkey, db_dist_setkey>;
using staff_key_scope = key_scope<db_staff_getkey, db_staff_setkey>;

// The list rights filter switched off (the step filter passes every list).
class list_filter_off_scope {
  public:
    list_filter_off_scope() : previous_(list_filter_off) { list_filter_off = 1; }
    ~list_filter_off_scope() { list_filter_off = previous_; }
    list_filter_off_scope(const list_filter_off_scope&) = delete;
    list_filter_off_scope& operator=(const list_filter_off_scope&) = delete;

  private:
    int previous_;
};

// The staff table's batch mode (no rights filter) for the life of a walk;
// a caller already in batch mode stays in it.
class staff_batch_scope {
  public:
    staff_batch_scope() : previous_(staff_batch_mode()) { staff_set_batch_mode(); }
    ~staff_batch_scope() {
        if (!previous_) staff_clear_batch_mode();
    }
    staff_batch_scope(const staff_batch_scope&) = delete;
    staff_batch_scope& operator=(const staff_batch_scope&) = delete;

  private:
    int previous_;
};

// The current-PIN index of the staff module marked for the life of a walk.
class current_pin_index_scope {
  public:
    current_pin_index_scope() { staff_set_current_pin_index(1); }
    ~current_pin_index_scope() { staff_set_current_pin_index(0); }
    current_pin_index_scope(const current_pin_index_scope&) = delete;
    current_pin_index_scope& operator=(const current_pin_index_scope&) = delete;
};

}  // namespace messages_detail
