// Voice-recording and gateway-status executors (see voice_executors.h).
//
// A recording report whose message can no longer be read is deleted with a
// log line: left queued it would be read again on every pass for ever (the
// loop's pass-over of left records stays as a second guard). The gateway
// alert holders are device records of our own that stand for each gateway in
// the system-alert gate of HardwareSystemAlert (one alert until cleared, at
// most one per interval).
#include "commands/executors/voice_executors.h"

#include <array>
#include <cstring>
#include <string>

#include "commands/executors/message_executors.h"
#include "commands/launch/message_launch_road.h"
#include "database/records/hardware_record.h"
#include "database/tables/core/field_util.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/variable_arrays.h"

namespace {

// Reads the command's message record; on failure deletes the command and logs.
bool read_recorded_message(const char* routine) {
    _wtc* w = db_wtc_record();
    const long record = w->dwc_record_num;
    if (record > 0 && db_bann_setcur(int(record)) > 0) return true;
    log_printf(3, 0, "", "%s setcur ERROR. message record %ld cannot be read, command deleted.",
               routine, record);
    db_wtc_delete();
    return false;
}

// The command becomes a launch that nobody waits for, then "BN" runs it.
void launch_recorded() {
    _wtc* w = db_wtc_record();
    w->dwc_flag = 1;
    w->dwc_expect_return = 0;
    w->dwc_operation = 'D';
    execute_bann_new();
}

// Gateway alert holders: 0 SNPP, 1 WCTP, 2 mobile app, 3 Vocera, 4 Twitter.
enum Holder { snpp, wctp, mobile, vocera, twitter, holder_count };
struct HolderRow {
    int operation;      // dwc_operation of "vs"/"ss" that chooses it; -1 none
    const char* alert;  // the system message it raises
};
constexpr std::array<HolderRow, holder_count> holder_rows{{
    {-1, "SYSTEM ALERT SNPP"},
    {2, "SYSTEM ALERT WCTP"},
    {3, "SYSTEM ALERT MOBILE APP"},
    {4, "SYSTEM ALERT VOCERA"},
    {-1, "SYSTEM ALERT TWITTER"},
}};
std::array<_hardware, holder_count> g_holders{};
std::array<bool, holder_count> g_made{};

_hardware& holder(Holder h) {
    if (!g_made[h]) {
        g_holders[h] = _hardware{};
        HardwareClearSystemAlert(&g_holders[h]);
        g_made[h] = true;
    }
    return g_holders[h];
}

Holder holder_of_operation(int operation) {
    for (int h = wctp; h <= vocera; ++h)
        if (holder_rows[h].operation == operation) return Holder(h);
    return snpp;
}

// Raises the holder's alert for the gateway of dwc_hard_recno; false when the
// gateway's record cannot be read (the alert state stays as it was).
bool raise_gateway_alert(Holder h, long gateway, const char* routine) {
    if (gateway <= 0 || db_hard_setcur(int(gateway)) <= 0) {
        log_printf(3, 0, "", "%s error setting hardware currency", routine);
        return false;
    }
    _hardware& d = holder(h);
    string_copy_max(d.device_id, field_text(db_hard_record()->deviceid, 31).c_str(),
                    sizeof d.device_id);
    d.record_number = int32_t(gateway);
    HardwareSystemAlert(&d, holder_rows[h].alert, 0);
    return true;
}

}  // namespace

void execute_record_voice_done() {
    if (!read_recorded_message("execute_record_voice_done()")) return;
    const _bann* b = db_bann_record();
    log_printf(3, 2, "", "execute_record_voice_done() now launching message dir=%s msg=%s.",
               field_text(b->dbn_directory, 31).c_str(), field_text(b->dbn_name, 31).c_str());
    launch_recorded();
}

void execute_launch_record_voice_done() {
    if (!read_recorded_message("execute_launch_record_voice_done()")) return;
    const _bann* b = db_bann_record();
    const std::string pin = field_text(db_wtc_record()->dwc_from_pin, 11);
    const std::string dir = field_text(b->dbn_directory, 31), name = field_text(b->dbn_name, 31);
    if (db_wtc_record()->dwc_flag != 0) {
        log_printf(3, 3, "",
                   "execute_launch_record_voice_done() now launching message launchpin=%s dir=%s "
                   "msg=%s.",
                   pin.c_str(), dir.c_str(), name.c_str());
        launch_recorded();
        return;
    }
    db_wtc_delete();
    log_printf(3, 3, "",
               "execute_launch_record_voice_done() deleting message as no audio recorded. "
               "launchpin=%s dir=%s msg=%s.",
               pin.c_str(), dir.c_str(), name.c_str());
    db_bann_delete();
}

void execute_snpp_wctp_page_status() {
    for (Holder h : {snpp, wctp, mobile, vocera}) holder(h);
    const _wtc w = *db_wtc_record();
    db_wtc_delete();
    const Holder h = holder_of_operation(w.dwc_operation);
    if (w.dwc_flag != 1) {
        HardwareClearSystemAlert(&holder(h));
        return;
    }
    if (!raise_gateway_alert(h, w.dwc_hard_recno, "execute_snpp_wctp_page_status()")) return;
    // Vocera reports every failure: its gate is opened again at once. The
    // gateway is still in trouble, so the server is told nothing: a clear
    // here would take back the alert just raised.
    if (h == vocera) {
        holder(h).alert_raised = 0;
        holder(h).last_alert = 0;
    }
}

void execute_twitter_page_status() {
    holder(twitter);
    const _wtc w = *db_wtc_record();
    db_wtc_delete();
    if (w.dwc_flag >= 0) {
        HardwareClearSystemAlert(&holder(twitter));
        return;
    }
    raise_gateway_alert(twitter, w.dwc_hard_recno, "execute_twitter_page_status()");
}

void execute_temperature_warning() {
    const std::string node = field_text(db_wtc_record()->dwc_return_node, 16);
    db_wtc_delete();
    log_printf(3, 1, "", "execute_temperature_warning for nodename %s.", node.c_str());
    VariableArraysClear();
    BannerLaunchMessage("SYSTEM.DEFAULT", "SYSTEM ALERT TEMPERATURE", 1, nullptr, nullptr,
                        nullptr, nullptr, node.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
}

void voice_executors_reset() {
    g_made.fill(false);
}
