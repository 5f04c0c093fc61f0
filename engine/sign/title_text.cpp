// The title of the desktop's virtual displays (see title_text.h).
#include "engine/sign/title_text.h"

#include <cstring>
#include <memory>
#include <string>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "foundation/strings.h"

namespace {

constexpr const char* kTitleDirectory = "SYSTEM.DEFAULT";
constexpr const char* kTitleKind = "LF";
constexpr const char* kTitleName = "VANTREL TITLE BAR TEXT";
constexpr int kTitleMode = 8;
constexpr size_t kTitleLineWidth = 70;

bool field_is(const char* field, int width, const char* text) {
    char padded[64];
    string_copy_pad(padded, text, width);
    return std::strncmp(field, padded, size_t(width) - 1) == 0;
}

bool is_title_message(const _bann& b) {
    return field_is(b.dbn_directory, int(sizeof b.dbn_directory), kTitleDirectory) &&
           field_is(b.dbn_name, int(sizeof b.dbn_name), kTitleName);
}

// The title message made current through key 0 (name and kind first).
bool find_title_message() {
    _bann* b = db_bann_record();
    if (!b) return false;
    string_copy_max(b->res_id, db_system_code, int(sizeof b->res_id));
    string_copy_pad(b->dbn_name, kTitleName, int(sizeof b->dbn_name));
    string_copy_pad(b->dbn_kind, kTitleKind, int(sizeof b->dbn_kind));
    // Key 0 goes on with the status and the one-letter field: emptied, the
    // find starts at the first record of the name and kind.
    std::memset(b->dbn_status, 0, sizeof b->dbn_status);
    std::memset(b->dbn_code_1172, 0, sizeof b->dbn_code_1172);
    db_bann_setkey(0);
    return db_bann_find() > 0 && is_title_message(*b) &&
           field_is(b->dbn_kind, int(sizeof b->dbn_kind), kTitleKind);
}

void append_field(std::string& title, const char* field, size_t width) {
    title.append(field, strnlen(field, width));
}

}  // namespace

void check_title_bar_text(_hardware* device, int mode) {
    _bann* b = db_bann_record();
    if (!b) return;
    std::unique_ptr<_bann> saved;
    long saved_current = 0;
    if (mode == kTitleMode) {
        saved = std::make_unique<_bann>(*b);
        saved_current = db_bann_getcur();
        if (!find_title_message()) {
            *b = *saved;
            if (saved_current > 0) db_bann_setcur(int(saved_current));
            return;
        }
    } else if (!is_title_message(*b)) {
        return;
    }
    std::string title;
    // Three lines of the message text and two of its continuation, 70
    // characters each.
    for (const char* line : {b->dbn_text, b->dbn_text + kTitleLineWidth,
                             b->dbn_text + 2 * kTitleLineWidth, b->dbn_text_more,
                             b->dbn_text_more + kTitleLineWidth})
        append_field(title, line, kTitleLineWidth);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    if (title.size() > 5999) title.resize(5999);

    for (_hardware* d = device ? device : banner_get_hardware_list(); d;
         d = device ? nullptr : d->next) {
        const SignFamily* family = sign_family_of(int(d->kind));
        if (!family || !family->title) continue;
        const std::string text = title + " - PC: " + d->device_id;
        family->title(d, text.c_str());
    }
    if (mode == kTitleMode && saved) {
        *b = *saved;
        if (saved_current > 0) db_bann_setcur(int(saved_current));
    }
}
