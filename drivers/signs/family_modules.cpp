// The list of the sign families that come as modules (see family_modules.h).
#include "drivers/signs/family_modules.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Constant-initialised, so that a module's registration before main finds
// the list ready whatever the order in which the program's files start.
std::array<const SignFamilyModule*, kSignFamilyModuleCapacity> g_modules{};
int g_count = 0;
int g_left_out = 0;

}  // namespace

SignFamilyModule::SignFamilyModule(const char* name, const device_kind_row& kind,
                                   const SignFamily& row, int* kind_index)
    : name_(name ? name : ""), code_{}, kind_(kinds::none), row_(row) {
    if (std::strspn(kind.code, " ") != std::strlen(kind.code)) {
        std::memcpy(code_, kind.code, sizeof code_);
        code_[sizeof code_ - 1] = '\0';
        kind_ = int(device_kind_add(kind, true));
    }
    if (kind_index) *kind_index = kind_;
    if (g_count == kSignFamilyModuleCapacity) {
        ++g_left_out;
        return;
    }
    // Kept by name: the order the rows are tried in does not hang on the
    // order in which the program's files start.
    const auto at = std::find_if(g_modules.begin(), g_modules.begin() + g_count,
                                 [this](const SignFamilyModule* m) {
                                     return std::strcmp(name_, m->name_) < 0;
                                 });
    std::copy_backward(at, g_modules.begin() + g_count, g_modules.begin() + g_count + 1);
    *at = this;
    ++g_count;
}

SignFamilyModule::~SignFamilyModule() {
    const auto end = g_modules.begin() + g_count;
    const auto at = std::find(g_modules.begin(), end, this);
    if (at == end) return;
    std::copy(at + 1, end, at);
    g_modules[size_t(--g_count)] = nullptr;
}

std::span<const SignFamilyModule* const> sign_family_modules() {
    return {g_modules.data(), size_t(g_count)};
}

int sign_family_modules_left_out() {
    return g_left_out;
}
