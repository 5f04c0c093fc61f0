// The sign display settings of the system parameters (see sign_settings.h).
#include "database/tables/system/sign_settings.h"

#include <cstring>

#include "database/tables/system/syspa.h"
#include "foundation/config.h"

namespace {

int no_store(const char*, int, int, int, int, int, int, int) {
    return 0;
}

sign_settings_store_fn g_store = no_store;

}  // namespace

void system_register_sign_settings_store(sign_settings_store_fn store) {
    g_store = store ? store : no_store;
}

int system_apply_vantrel_display() {
    static const _syspa zero{};
    const _syspa* r = db_syspa_record();
    if (!r) r = &zero;
    char forced[40];
    // Only 1 means scrolling, as for the bold and lockout switches: a server
    // value of 2 or 'N' is the static sign, not the ticker.
    int scroll = r->vantrel_scroll_or_static == 1 ? 1 : 0;
    if (config_get_key(nullptr, "VANTREL_FORCE_STATIC", forced, sizeof forced) == 0) scroll = 0;
    char font[33];
    std::memcpy(font, r->vantrel_font, 32);
    font[32] = 0;
    return g_store(font, r->vantrel_bold, r->vantrel_bgcolor, r->vantrel_fgcolor,
                   r->vantrel_font_size, scroll, r->vantrel_speed, r->vantrel_lockout);
}
