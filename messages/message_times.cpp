// Message times and current-time values. The recording switch is read on
// first use and kept; every time read goes through the clock seam.
#include "messages/message_times.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "messages/variable_scope.h"

namespace {

int g_use_times = -1;  // -1: not read yet

void store(const char* tag, long stream, const char* name, const char* value) {
    StreamAddLocalUpdateGlobal(tag, stream, name, "", value, "", "");
}

std::string number_text(long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

bool open_without_reply(const _bann& b) {
    return !db_bann_is_replied() && b.dbn_state[0] == '1';
}

// The current-time names, each in its '#' and its '?' form.
using time_value = void (*)(char* output, int size);

void cur_dtsec(char* out, int size) {
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    string_copy_max(out, now, size);
}
void cur_date(char* out, int) {
    datetime_format_today(out, "DD-SSS-YY");
}
void cur_time(char* out, int) {
    datetime_format_now(out, "HH:MM am");
}
void cur_dayofyear(char* out, int size) {
    char today[9];
    if (!datetime_format_today(today, "YYYYMMDD")) {
        string_copy_max(out, "", size);
        return;
    }
    char first[9];
    std::snprintf(first, sizeof first, "%.4s0101", today);
    const long day = datetime_day_number_of_date(today, "YYYYMMDD") -
                     datetime_day_number_of_date(first, "YYYYMMDD");
    std::snprintf(out, static_cast<size_t>(size), "%03ld", day);
}
void cur_yearday(char* out, int size) {
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    std::snprintf(out, static_cast<size_t>(size), "%ld", std::atol(now) / 86400);
}
void cur_year(char* out, int size) {
    char today[9] = "";
    datetime_format_today(today, "YYYYMMDD");
    today[4] = 0;
    string_copy_max(out, today, size);
}

struct time_name {
    const char* name;  // without its mark
    time_value value;
};
constexpr time_name kTimeNames[] = {
    {"cur_dtsec", cur_dtsec},         {"curdate", cur_date},        {"curtime", cur_time},
    {"cur_dayofyear", cur_dayofyear}, {"cur_yearday", cur_yearday}, {"cur_year", cur_year},
};

}  // namespace

void MessageTimesReset() {
    g_use_times = -1;
}

int StreamAddMessageTimes(const char* stream_tag, long stream) {
    if (g_use_times < 0) g_use_times = config_get_int(nullptr, "TGBANNER_USE_TIMETIME", 0);
    if (g_use_times <= 0) return 0;
    const _bann* b = db_bann_record();
    if (!b) return 0;
    const long launch = std::atol(std::string(b->dbn_launch_dtsec, 12).c_str());
    const long reply = std::atol(std::string(b->dbn_reply_dtsec, 12).c_str());
    char launch_text[13];
    string_copy_max(launch_text, b->dbn_launch_dtsec, sizeof launch_text);
    store(stream_tag, stream, "?dtsec_launch", launch_text);
    std::string lifetime = "??";
    if (open_without_reply(*b)) {
        store(stream_tag, stream, "?dtsec_expire", number_text(launch + b->dbn_duration).c_str());
        store(stream_tag, stream, "?dtsec_reply", "0");
        lifetime = number_text(b->dbn_duration);
    } else if (db_bann_is_replied()) {
        char reply_text[13];
        string_copy_max(reply_text, b->dbn_reply_dtsec, sizeof reply_text);
        store(stream_tag, stream, "?dtsec_reply", reply_text);
        store(stream_tag, stream, "?dtsec_expire", "0");
        lifetime = number_text(reply - launch);
    }
    store(stream_tag, stream, "#msg_lifetime", lifetime.c_str());
    store(stream_tag, stream, "?msg_lifetime", lifetime.c_str());
    return 0;
}

int VariableCurrentTimeValue(const char* name, char* output, int size) {
    if (!name || (name[0] != '#' && name[0] != '?') || !output || size < 12) return 0;
    std::string plain(name + 1);
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    for (const time_name& t : kTimeNames) {
        if (plain == t.name) {
            t.value(output, size);
            return 1;
        }
    }
    return 0;
}

int VariableConvertDtsecText(char* text) {
    const _list* l = db_list_record();
    if (!l || !text) return 0;
    std::string kind(l->dls_var_kind, strnlen(l->dls_var_kind, sizeof l->dls_var_kind));
    while (!kind.empty() && kind.back() == ' ') kind.pop_back();
    if ((kind != "#dtsec" && kind != "?dtsec") || !std::strchr(text, ':')) return 0;
    // A text that cannot be read as a time stays as it is, unconverted.
    char dtsec[kDtsecSize];
    if (datetime_text_to_dtsec(dtsec, text) != 0) return 0;
    string_copy_max(text, dtsec, kDtsecSize);
    return 1;
}

int BannerReplyStatusText(char* status, char* date, char* time, char* day) {
    const _bann* b = db_bann_record();
    int result = 45;
    const char* text = "Need Reply";
    if (b && open_without_reply(*b)) {
        text = "No Reply";
    } else if (b && db_bann_is_replied()) {
        text = "Replied";
        result = 15;
    }
    if (status) std::strcpy(status, text);
    char launch[13] = "";
    if (b) string_copy_max(launch, b->dbn_launch_dtsec, sizeof launch);
    char date_out[16] = "", time_out[16] = "", day_out[16] = "";
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", day_out, date_out, time_out, launch);
    if (date) std::strcpy(date, date_out);
    if (time) std::strcpy(time, time_out);
    if (day) std::strcpy(day, day_out);
    return result;
}
