// Start-up and restart services (see start_services.h).
#include "engine/ports/start_services.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

BannerIntervals g_intervals;
int g_gstreamer = 0;
int g_vlc = 0;

bool code_is(const char* field, const char* code) {
    return std::strncmp(field, code, std::strlen(code)) == 0;
}


// The key fields of a find: this system's code, then the given fields; every
// other byte of the record empty, so the find starts at the first match.
_wtc& clear_for_find() {
    _wtc& w = *db_wtc_record();
    std::memset(&w, 0, sizeof w);
    string_copy_max(w.res_id, db_system_code, int(sizeof w.res_id));
    return w;
}

bool same_code(const _wtc& w) {
    return std::strncmp(w.res_id, db_system_code, sizeof w.res_id) == 0;
}

}  // namespace

void BannerOpenAllPorts() {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) BannerOpenPort(d, 1);
}

void banner_node_open_ports() {
    BannerOpenAllPorts();
}

void BannerReadIntervals() {
    const int hours = system_sign_calibrate_hours();
    g_intervals.sign_calibrate_seconds = hours * 3600;
    log_printf(3, 1, "", "SIGN CALIBRATE INTERVAL %d", hours);
    g_intervals.wireless_time_adjust = system_wireless_time_adjust();
    log_printf(3, 1, "", "WIRELESS SET TIME ADJUST %d", g_intervals.wireless_time_adjust);
    g_intervals.tnpp_always_connect = config_get_int(nullptr, "TNPP_ALWAYS_CONNECT", 1);
    g_intervals.analog_call_progress = config_get_int(nullptr, "ANALOG_CALL_PROGRESS", 0);
}

const BannerIntervals& banner_intervals() {
    return g_intervals;
}

long BannerCheckVideoPlayers(_hardware*, int) {
    const char* skip = "/etc/tollgar/skip_gstreamer";
    if (SystemFileSize(skip, nullptr) < 0 &&
        SystemFileSize("/usr/local/bin/QV_gstreamer", nullptr) > 0 &&
        SystemFileSize(skip, nullptr) < 0)
        g_gstreamer = 1;
    const long vlc = SystemFileSize("/usr/bin/vlc", nullptr);
    if (vlc > 0) g_vlc = 1;
    return vlc;
}

int banner_gstreamer_present() {
    return g_gstreamer;
}

int banner_vlc_present() {
    return g_vlc;
}

int BannerResetPhoneCalls() {
    // The scheduled call events go; the calls are not registered again here
    // (the event adder takes its message and call from the current records).
    for (int kind : {7, 8, 9}) EventDeleteAllOfKind(kind);
    if (!db_wtc_record()) return 0;
    int marked = 0;
    WtcKeyScope key(1);
    for (const char* command : {"DC", "DS", "VS"}) {
        _wtc& w = clear_for_find();
        string_copy_max(w.dwc_rec_type, command, int(sizeof w.dwc_rec_type));
        for (int r = db_wtc_find(); r > 0 && same_code(w) && code_is(w.dwc_rec_type, command);
             r = db_wtc_next()) {
            w.dwc_flag = -1;
            // A call whose record the table did not take is not free again.
            if (db_wtc_write() < 0)
                log_printf(3, 1, "", "BannerResetPhoneCalls() write error %d", db_engine_error);
            else
                ++marked;
            if (std::strcmp(command, "DS") == 0 &&
                (!db_bann_record() || db_bann_setcur(w.dwc_record_num) <= 0)) {
                char pin[13], phone[32];
                string_copy_max(pin, w.dwc_guon_table, int(sizeof pin));
                string_copy_max(phone, w.dwc_data, int(sizeof phone));
                log_printf(3, 1, "",
                           "BannerResetPhoneCalls() error finding record for call to pin=%s "
                           "phone=%s",
                           pin, phone);
            }
        }
    }
    return marked;
}

int banner_remove_old_dial_record() {
    const _bann* message = db_bann_record();
    if (!db_wtc_record() || !message) return 0;
    const long current = db_bann_getcur();
    int deleted = 0;
    WtcKeyScope key(0);
    for (bool again = true; again;) {
        again = false;
        _wtc& w = clear_for_find();
        std::memcpy(w.dwc_node_name, wtc_node_name, sizeof w.dwc_node_name);
        string_copy_max(w.dwc_msg_destin, "VA", int(sizeof w.dwc_msg_destin));
        for (int r = db_wtc_find();
             r > 0 && same_code(w) && std::strncmp(w.dwc_node_name, wtc_node_name, 16) == 0 &&
             code_is(w.dwc_msg_destin, "VA");
             r = db_wtc_next()) {
            if (!code_is(w.dwc_msg_source, "BB") || w.dwc_record_num != current) continue;
            log_printf(3, 1, "",
                       "banner_remove_old_dial_record() on restart found dir=%s msg=%s pin=%s",
                       message->dbn_directory, message->dbn_name, message->dbn_pin);
            // A delete the table refused leaves the record where the next
            // walk finds it first again: the walk ends instead of turning on it.
            if (db_wtc_delete() < 0) {
                log_printf(3, 1, "", "banner_remove_old_dial_record() delete error %d",
                           db_engine_error);
                return deleted;
            }
            ++deleted;
            again = true;  // the walk starts again from the beginning
            break;
        }
    }
    return deleted;
}

int BannerRestartCheck() {
    return 0;
}

long GetDtsecForTime(const char* text) {
    // "HHMMam" or "HHMMpm", 12-hour: 12 am is midnight, 12 pm noon.
    if (!text || std::strlen(text) < 6) return 0;
    for (int i = 0; i < 4; ++i)
        if (text[i] < '0' || text[i] > '9') return 0;
    const char half = char(std::tolower(static_cast<unsigned char>(text[4])));
    if ((half != 'a' && half != 'p') || std::tolower(static_cast<unsigned char>(text[5])) != 'm')
        return 0;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[2] - '0') * 10 + (text[3] - '0');
    if (hours < 1 || hours > 12 || minutes > 59) return 0;
    const int hour_of_day = hours % 12 + (half == 'p' ? 12 : 0);
    char today[kDtsecSize], now[kDtsecSize];
    datetime_today_dtsec(today);
    datetime_now_dtsec(now);
    long at = std::atol(today) + hour_of_day * 3600L + minutes * 60L;
    if (at <= std::atol(now)) at += 86400;
    return at;
}
