// The display step of one message slot (see slot_display.h).
#include "engine/sign/slot_display.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/page_texts.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/node_delivery.h"
#include "engine/sign/sign_format.h"
#include "engine/state/device_drivers.h"
#include "engine/state/engine_clock.h"
#include "engine/state/server_message_fields.h"
#include "engine/state/sign_text_run.h"
#include "foundation/log.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "messages/option_letters.h"

namespace {

// Hands the slot's text to the device through its family's row: the family
// chooses the buffer written in its own protocol and the writer (an Alpha
// frame inside an HX or Prolite frame would end that frame early on the wire).
// Its encoder has the formatting's sequences first, once per formatting.
void deliver(_hardware* d, int slot, int flag, int sound_code) {
    const int kind = int(d->kind);
    // These hear of a message through their own routes.
    if (TypeIsACU(kind) || TypeIsEaCapOutput(kind) || TypeIsMutualink(kind) ||
        TypeIsRapidResponse(kind))
        return;
    if (const SignFamily* family = sign_family_of(kind); family && family->show) {
        sign_text_run_encode_family(family);
        family->show(d, slot, flag, sound_code);
    }
}

// After the slot step: the speaker image of a desktop ticker, and the screen
// control of a media player that shows multimedia while the server switches
// the screens' power.
void after_slot(_hardware* d) {
    const int kind = int(d->kind);
    const BannerEngineTexts& engine = banner_engine_texts();
    if (BannerFlagLetter(bann_field(&_bann::dbn_ticker_option)) == 'Y' &&
        TypeIsTickerDisplay(kind) && kind != kinds::magicinfo_ticker &&
        kind != kinds::lumicaster_ticker && engine.speaker_image[0]) {
        engine_services().send_to_banner_node(d, engine.speaker_image, -1, kDeliverBackground);
        d->display_done[1] = 1;
    }
    if (!TypeIsLumicaster(kind) || engine.test || !db_bann_record() ||
        db_bann_record()->dbn_display_code != 26)
        return;
    std::string media = banner_media_text();
    for (char& c : media) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (SystemFileSize("/etc/tollgar/use_multimedia_power", nullptr) >= 0 &&
        media.find("poweron") == std::string::npos) {
        d->screen_control = 1;
        display_log_screen_control(d, "setting");
    }
}

// A message buffer of the caller's own made the record buffer for the life
// of the object; the caller's current message record is current again after.
class own_message {
  public:
    own_message()
        : message_(std::make_unique<_bann>()),
          current_(db_bann_getcur()),
          kept_(db_bann_use_record(message_.get())) {}
    ~own_message() {
        // Read into this object's buffer: the caller's stays as it was.
        if (current_ > 0) db_bann_setcur(current_);
        db_bann_use_record(kept_);
    }
    own_message(const own_message&) = delete;
    own_message& operator=(const own_message&) = delete;

  private:
    std::unique_ptr<_bann> message_;
    int current_;
    _bann* kept_;
};

}  // namespace

void display_log_screen_control(const _hardware* d, const char* what) {
    if (diagnostic_label_enabled("screen_control"))
        log_printf(3, 0, "",
                   "display_message() %s screen control for device='%s' due to dir='%s' msg='%s'",
                   what, d->device_id, bann_field_text(&_bann::dbn_directory).c_str(),
                   bann_field_text(&_bann::dbn_name).c_str());
}

void display_slot_step(_hardware* d, int slot, int group, bool may_flash, int sound_code) {
    const int kind = int(d->kind);
    // The sign texts name this slot (their file label).
    char digits[12];
    init_text_slot_codes(d, digits, slot);
    BannerSetDeviceUpdate(d);
    int flag = 4;
    if (may_flash && bann_field(&_bann::dbn_flash) == 'Y' && !TypeIsLumicaster(kind)) {
        flag |= 0x4000;
        d->extra_file_end = std::int32_t(banner_current_time() + 20);
    }
    _board& s = d->display_slots[slot];
    s.start_time = std::int32_t(banner_current_time());
    s.sort_key = std::int32_t(1999999999 - banner_current_time());
    for (std::int32_t& g : s.groups)
        if (g == 0 || g == group) {
            g = group;
            break;
        }
    deliver(d, slot, flag, sound_code);
    after_slot(d);
}

bool display_slot_again(_hardware* d, int slot) {
    if (!d || !d->display_slots || slot < 0 || slot >= HARDWARE_SLOT_COUNT) return false;
    const long record = d->display_slots[slot].record;
    own_message own;
    if (record <= 0 || db_bann_setcur(int(record)) <= 0) {
        log_printf(3, 0, "", "display_slot_again() message %ld of %s not read: not shown", record,
                   d->device_id);
        return false;
    }
    // The slot's sign group, for a message that went to the fifo without
    // one: the node's next sync sends again the slots that have one.
    const _board& s = d->display_slots[slot];
    int group = s.groups[0];
    if (group <= 0) group = ListFindSignGroup(bann_field_text(&_bann::dbn_sign_group).c_str());
    sign_format_input_from_record();
    init_text_buffers(d);
    format_message();
    terminate_text_buffers();
    log_printf(3, 0, "", "Message %ld dir=%s msg=%s back in slot %d of %s", record,
               field_text(s.directory, sizeof s.directory).c_str(),
               field_text(s.name, sizeof s.name).c_str(), slot, d->device_id);
    display_slot_step(d, slot, group, false, 0);
    return true;
}
