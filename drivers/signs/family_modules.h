// The sign families that come as modules of their own: a module brings its
// device kind and its family row and adds both here while the program
// starts, so that every program it is linked into (tgsign's node,
// tgserver's commands, tgserver-engine) knows the kind by its code and the
// drivers' registration (drivers.cpp) puts the row in the family table,
// before the library's own rows.
//
// A module holds one SignFamilyModule object at namespace scope:
//
//   int g_kind = 0;  // the kind's index, set by the registration below
//   int is_tally(int kind) { return kind != kinds::none && kind == g_kind; }
//   constexpr SignFamily kRow = [] {
//       SignFamily row = text_sign_row(is_tally);  // show: the sign markup
//       row.by_record_kind = tally_record;          // the frames on its port
//       return row;
//   }();
//   const SignFamilyModule kTally("tally", {"TALLY SIGN", "Tally sign", 0, 0, 0,
//                                 0, 10, 512, 0}, kRow, &g_kind);
//
// The kind is added as a sign (HardwareIsSign) with its slots and geometry
// from its row (device_kinds.h: device_kind_add); a code that is blank adds
// no kind, for a module whose row takes kinds of the table. A kind the kinds
// table refuses (its code taken, the table of added kinds full) leaves the
// index 0 and its row out of the family table: the drivers' registration
// logs it.
//
// Threads: modules are added before main runs (or by a test on its main
// thread before it registers the drivers); the drivers' registration reads
// them on the thread that registers the drivers. The list is a plain global
// without a lock.
#pragma once

#include <span>

#include "database/tables/devices/device_kinds.h"
#include "engine/state/device_drivers.h"

class SignFamilyModule {
  public:
    // Adds the kind (unless its code is blank) and the row; `kind_index`,
    // when given, gets the kind's index (0 when none was added).
    SignFamilyModule(const char* name, const device_kind_row& kind, const SignFamily& row,
                     int* kind_index = nullptr);
    // Takes the row out of the list again (a test's module); the kind stays
    // known to the process.
    ~SignFamilyModule();
    SignFamilyModule(const SignFamilyModule&) = delete;
    SignFamilyModule& operator=(const SignFamilyModule&) = delete;

    const char* name() const { return name_; }
    // The kind's code ("" for a module that brought none).
    const char* code() const { return code_; }
    // The kind's index: 0 when the module brought none or it was refused.
    int kind() const { return kind_; }
    // Whether the module's kind was refused (its row is then left out).
    bool refused() const { return code_[0] && kind_ == kinds::none; }
    const SignFamily& row() const { return row_; }

  private:
    const char* name_;
    char code_[11];
    int kind_;
    SignFamily row_;
};

// The modules added, by name (the order their rows are tried in); at most
// kSignFamilyModuleCapacity: a module beyond it is left out of the list and
// counted in sign_family_modules_left_out.
inline constexpr int kSignFamilyModuleCapacity = 8;
std::span<const SignFamilyModule* const> sign_family_modules();
int sign_family_modules_left_out();
