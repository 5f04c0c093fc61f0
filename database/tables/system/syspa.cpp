// The system-parameter table module and the functions that read its record
// (see syspa.h).
//
// Divisions, in order: the table traits and the module's own values (the
// database-node mark, the server clock offset); the table members; the
// default record that the programs allowed to create it write into an empty
// local table; init, reopen and backup; the getters of the record's settings.
//
// Rule: every getter reads the module's record, or a zeroed one while the
// table is closed, so it gives its default then and never a stale value.
#include "database/tables/system/syspa.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/text_record.h"
#include "database/tables/core/table_template.h"
#include "database/tables/system/sign_settings.h"
#include "database/tables/system/wtc.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/paths.h"

namespace {

struct syspa_table : table_traits {
    static constexpr int database = 5;
    static constexpr int record_size = 2392;
    static constexpr const char* config_key = "SYSPISAM";
    static constexpr const char* prefix = "db_syspa_";
    static constexpr bool verify_restores = false;
    static constexpr bool verify_checks_code = false;
    static constexpr bool record_travels = true;
    static inline table_state state{};
};
using syspa = table_accessor<syspa_table>;

int g_database_node = -1;
long g_server_time = 0;
long g_clock_offset = 0;
// The support telephone: the ".phone" file's number once system_has_telephone
// has read one.
char g_support_telephone[15] = "(000) 000-0000";
int g_inactivity_timeout = -1;

// The record, or a zeroed one while the table is closed, so that every
// getter gives its default then.
const _syspa& sp() {
    static const _syspa zero{};
    const _syspa* r = db_syspa_record();
    return r ? *r : zero;
}

void copy_text(char* field, const char* text, int size) {
    string_copy_max(field, text, size);
}
void copy_padded(char* field, const char* text, int size) {
    string_copy_pad(field, text, size);
}

// A text field with something in it, bounded by its width.
const char* text_or(const char* field, int width, const char* fallback) {
    static thread_local char buffer[64];
    std::memcpy(buffer, field, width);
    buffer[width] = 0;
    return string_has_text(buffer, width) ? buffer : fallback;
}

constexpr const char* kColors[143] = {
    "default color",
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "cadetblue",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dodgerblue",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "ghostwhite",
    "gainsboro",
    "gold",
    "goldenrod",
    "gray",
    "green",
    "greenyellow",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgray",
    "lightgreen",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "magenta",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "red",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "turquoise",
    "violet",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
    "faint",
    "faintgradient",
};

const char* prefix_for(char code) {
    static char single[2];
    if (code == ' ' || (code >= '0' && code <= '9')) {
        single[0] = code;
        single[1] = 0;
        return single;
    }
    switch (code) {
        case 'A':
            return "*9";
        case 'B':
            return "90";
        case 'C':
            return "97";
        case 'D':
            return "98";
        case 'E':
            return "99";
        default:
            return "";
    }
}

}  // namespace

_syspa* db_syspa_record() {
    return static_cast<_syspa*>(syspa_table::state.record);
}

namespace {

// The text link carries this record: it reaches the buffer, and reads the
// record again before it writes it, through this registration.
[[maybe_unused]] const int g_text_table = tio_text_table_register(
    syspa_table::database,
    {[]() -> void* { return db_syspa_record(); }, [] { db_syspa_start(); }, nullptr});

}  // namespace

int db_syspa_getcur() {
    return syspa::getcur();
}
int db_syspa_setcur(int n) {
    return syspa::setcur(n);
}
// The module's own verify: no record is made current again and no system
// code compared; the position decides.
int db_syspa_verify(int r) {
    if (r == -1) {
        db_syspa_seterror();
        return -2;
    }
    return db_syspa_pos() > 0 ? r : 0;
}
int db_syspa_start() {
    return syspa::start();
}
int db_syspa_start_raw() {
    return syspa::start_raw(KCMD_STAR);
}
int db_syspa_next() {
    if (syspa::remote()) return 0;
    return syspa::next();
}
int db_syspa_add() {
    return syspa::add();
}
int db_syspa_find() {
    return syspa::find();
}
int db_syspa_delete() {
    if (syspa::remote()) return syspa::request(KCMD_DELT, false, 0, false, false);
    return syspa::del();
}
int db_syspa_write() {
    if (syspa::remote()) return syspa::request(KCMD_WRIT, true, 0, true, false);
    return syspa::write_local();
}
int db_syspa_write_unlocked() {
    return syspa::write_unlocked();
}
int db_syspa_setkey(int key) {
    return syspa::setkey(key);
}
int db_syspa_pos() {
    return syspa::pos();
}
int db_syspa_close() {
    return syspa::close();
}
int db_syspa_lock() {
    return syspa::lock();
}
int db_syspa_unlock() {
    return syspa::unlock();
}
int db_syspa_seterror() {
    return syspa::seterror();
}
void db_syspa_stub() {}

void db_syspa_default_vantrel_display() {
    _syspa* r = db_syspa_record();
    if (!r) return;
    r->vantrel_central_control = 1;
    r->vantrel_bold = 0;
    r->vantrel_font_size = 72;
    r->vantrel_scroll_or_static = 1;
    r->vantrel_speed = 5;
    r->vantrel_lockout = 1;
    r->vantrel_bgcolor = std::atoi("0");
    r->vantrel_fgcolor = std::atoi("255");
    copy_text(r->vantrel_font, "Arial", sizeof r->vantrel_font);
}

void db_syspa_default_limits() {
    _syspa* r = db_syspa_record();
    if (!r) return;
    r->sys_value_c = 20;
    r->sys_value_d = 20;
    r->sys_value_e = 20;
    r->sys_value_b = 500;
}

void db_syspa_default_value_d() {
    if (_syspa* r = db_syspa_record()) r->sys_value_d = 20;
}

void db_syspa_default_record() {
    _syspa* r = db_syspa_record();
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    copy_text(r->res_id, "000", sizeof r->res_id);
    system_get_name(r->node_name, sizeof r->node_name, nullptr, 0, 1);
    r->opt_78 = 1;
    r->opt_79 = 1;
    r->sys_value_a = 10;
    r->external_tone1 = 1;
    r->external_tone2 = 2;
    r->external_tone3 = 5;
    r->external_tone4 = 10;
    r->background_color = 142;
    r->foreground_color = 8;
    r->restrict_quenat = 1;
    r->sys_value_b = 500;
    r->desktop_cleanup = 1;
    copy_text(r->logo_file, "QuorvaneLogo.jpg", sizeof r->logo_file);
    r->sys_value_c = 20;
    r->opt_155 = 5;
    copy_text(r->dial_prefix_code, "9", sizeof r->dial_prefix_code);
    r->opt_166 = 1;
    r->opt_180 = 1;
    r->opt_232 = 1;
    r->opt_424 = 1;
    copy_padded(r->default_message_directory, "SYSTEM.DEFAULT",
                sizeof r->default_message_directory);
    copy_padded(r->default_message_name, "DEFAULT MESSAGE FOR SIGNS",
                sizeof r->default_message_name);
    r->voice_gender = 'F';
    static constexpr int32_t speech[6] = {145, 100, 190, 145, 100, 190};
    std::memcpy(r->speech_values, speech, sizeof speech);
    copy_text(r->dial_prefix_code2, "9", sizeof r->dial_prefix_code2);
    r->opt_560 = 150;
    copy_padded(r->list_name_a, "SYS ADMIN LIST", sizeof r->list_name_a);
    copy_padded(r->opt_616_text, "", sizeof r->opt_616_text);
    r->opt_683 = 1;
    r->vantrel_central_control = 1;
    r->deactivated_stay_in_lists = 1;
    r->vantrel_font_size = 72;
    r->vantrel_scroll_or_static = 1;
    r->vantrel_speed = 5;
    r->vantrel_lockout = 1;
    copy_text(r->vantrel_font, "Arial", sizeof r->vantrel_font);
    r->vantrel_fgcolor = 255;
    r->sys_value_d = 20;
    // The monitor's stop password is a setting, not a text built into the
    // program; its default is the one the suite has always shipped.
    config_get_string(nullptr, "TGMON_STOP_PASSWORD", r->tgmon_stop_password,
                      int(sizeof r->tgmon_stop_password), "VEZK");
    r->sys_value_e = 20;
    r->opt_784 = 1;
    r->opt_785 = 1;
    r->sys_value_f = 20;
    r->enq_timeout_minutes = 2;
    for (int32_t* rates :
         {r->speech_rates_english, r->speech_rates_spanish, r->speech_rates_french}) {
        rates[0] = 170;
        rates[1] = 140;
        rates[2] = 190;
    }
    r->allow_pbx_dial = 1;
    copy_text(r->ntp, "pool.ntp.org", sizeof r->ntp);
    copy_padded(r->list_name_b, "SYS ADMIN LIST", sizeof r->list_name_b);
    r->opt_955 = 1;
    r->rotation_limit = 1;
    r->temperature_warning = 68;
    r->opt_999 = 1;
    copy_padded(r->list_name_c, "SYS ADMIN LIST", sizeof r->list_name_c);
    r->opt_1160 = 5;
    r->opt_1189 = 1;
    r->opt_1216 = 1;
    r->opt_1218[0] = 1;
    r->opt_1218[1] = 1;
    r->opt_1272 = 1;
    r->opt_1284[2] = 1;
    r->opt_1293 = 1;
    r->sys_value_g = 15;
    r->sys_value_h = 5;
    r->opt_1353 = 1;
    for (int32_t* rates : {r->piper_rates_english, r->piper_rates_spanish, r->piper_rates_french}) {
        rates[0] = 100;
        rates[1] = 300;
        rates[2] = 50;
    }
    r->opt_1440 = 20;
    db_syspa_default_limits();
    db_syspa_default_vantrel_display();
    db_syspa_default_value_d();
}

int db_syspa_init() {
    db_failing_table = 5;
    int opened = syspa::init();  // buffer or engine table, code copied, key 0
    if (opened != 0) return opened;
    db_failing_table = 5;
    int found = db_syspa_find();
    if (found <= 0 && talvik_link_mode == 0 && (program_type == 32 || program_type == 1048576)) {
        db_syspa_default_record();
        db_syspa_add();
    }
    _syspa* r = db_syspa_record();
    if (flag_is_yes(r->vantrel_central_control)) system_apply_vantrel_display();
    char node[17];
    system_node_name(node, sizeof node);
    char password[12];
    std::memcpy(password, r->tgmon_stop_password, 11);
    password[11] = 0;
    SystemWriteNodeFile(node, password);
    system_socket_debug = config_get_int(nullptr, "TG_WINDOWS_SOCKET_DEBUG", 0);
    db_failing_table = 0;
    string_copy_max(db_system_code, r->res_id, sizeof db_system_code);
    db_syspa_setkey(0);
    return 0;
}

int db_syspa_reopen() {
    const int r = db_syspa_init();
    if (syspa_table::state.handle) {
        db_isam_lock(syspa_table::state.handle);
        db_isam_unlock(syspa_table::state.handle);
    }
    db_syspa_close();
    return r;
}

// Local maintenance: copies the engine's files of the table to the backup
// folder, reads the first record into the caller's buffer and removes the
// files. Done with file operations rather than a shell command line. The
// files are removed only once every one of them has its copy: a backup that
// failed keeps the table where it was.
int db_syspa_backup_and_remove(void* record) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = platform::rooted("/home/tollgar/database");
    const fs::path backup = folder / "backup";
    auto table_files = [&] {
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().filename().string().rfind("syspisam.", 0) == 0)
                files.push_back(e.path());
        return files;
    };
    fs::create_directories(backup, ec);
    bool copied = true;
    for (const fs::path& f : table_files()) {
        std::error_code copy_error;
        fs::copy_file(f, backup / f.filename(), fs::copy_options::overwrite_existing, copy_error);
        if (copy_error) {
            log_printf(3, 1, "", "db_syspa_backup_and_remove() cannot copy %s: %s",
                       f.string().c_str(), copy_error.message().c_str());
            copied = false;
        }
    }
    db_failing_table = 5;
    char path[200];
    if (config_get_key(nullptr, "SYSPISAM", path, sizeof path) != 0)
        return db_error_report(DB_ERROR_LOOKUP, 1);
    isam_table* h = isam_open_table(path, "SYSPISAM", ISAM_MODE_OPEN);
    if (!h) return db_error_report(DB_FILE_HANDLE, 1);
    if (record) isam_start(h, record);
    isam_close(h);
    if (!copied) return -1;
    for (const fs::path& f : table_files()) fs::remove(f, ec);
    return 0;
}

const char* system_node_name(char* output, int size) {
    string_copy_max(output, field_text(sp().node_name).c_str(), size);
    return output;
}

long system_set_server_time(const char* server_time) {
    g_server_time = server_time ? std::atol(server_time) : 0;
    char now[12];
    datetime_now_dtsec(now);
    g_clock_offset = std::atol(now) - g_server_time;
    return g_clock_offset;
}

long system_server_clock_offset() {
    return g_clock_offset;
}

int system_is_database_node() {
    if (g_database_node != -1) return g_database_node;
    const _syspa* r = db_syspa_record();
    if (!r) {
        g_database_node = 1;
        return 1;
    }
    // This node is the node the work queue serves under (the name the server
    // gave it), not the host it runs on: a desktop whose host name happens to
    // be the server's node name must not take itself for the server. Until the
    // work queue has taken its name the answer is not known yet (0, not kept).
    if (!string_has_text(wtc_node_name, sizeof wtc_node_name)) return 0;
    g_database_node = string_compare_n_trimmed(wtc_node_name, r->node_name, 16) == 0 ? 1 : 0;
    return g_database_node;
}

void system_clear_database_node() {
    g_database_node = 0;
}

void system_forget_database_node() {
    g_database_node = -1;
}

int system_has_telephone() {
    char home[81];
    if (config_get_key(nullptr, "HOME", home, sizeof home) != 0) return -1;
    FILE* f = std::fopen(platform::rooted(std::string(home) + "\\.phone").c_str(), "r");
    if (!f) return 0;
    char line[16] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read || line[0] != '(') return 0;
    // The number is the first line: its line end is no part of it.
    line[std::strcspn(line, "\r\n")] = 0;
    string_copy_max(g_support_telephone, line, sizeof g_support_telephone);
    if (db_syspa_start() <= 0) return 0;
    return strnlen(sp().telephone, sizeof sp().telephone) > 7 ? 1 : 0;
}

const char* system_support_telephone() {
    return g_support_telephone;
}

int system_baud_code(int baud_rate) {
    switch (baud_rate) {
        case 38400:
            return 1;
        case 19200:
            return 2;
        case 9600:
            return 3;
        case 4800:
            return 4;
        case 2400:
            return 5;
        case 300:
            return 7;
        default:
            return 6;
    }
}

void db_descending_key(char* field) {
    char tmp[13];
    std::memcpy(tmp, field, 12);
    tmp[12] = 0;
    long value = std::atol(" 1999999999") - std::atol(tmp);
    std::snprintf(field, 12, "%11ld", value);
}

int system_version_and_company_options(int argc, char** argv, const char* version) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            std::printf("Version %s\n", version ? version : "");
            return 1;
        }
        if (std::strcmp(argv[i], "-company") == 0) {
            char name[31];
            // A "-company" without its value is reported by the reader and
            // ends the scan: the company stays as it was, and the caller is
            // told the options were wrong (the scan would otherwise start
            // again from the first argument).
            i = argument_get_value(i, argc, argv, name, sizeof name);
            if (i < 0) return -1;
            TimeShareSetName(name);
        }
    }
    return 0;
}

int system_redispatch_seconds() {
    int v = sp().redispatch_seconds;
    return (v < 2 || v > 200) ? 60 : v;
}
int system_rotation_limit() {
    int v = sp().rotation_limit;
    return (v == 0 || v > 50) ? 1 : v;
}
int system_get_value_a() {
    return sp().sys_value_a < 2 ? 10 : sp().sys_value_a;
}
int system_get_value_b() {
    int v = sp().sys_value_b;
    return v < 1 ? 20 : (v > 500 ? 500 : v);
}
int system_get_value_c() {
    int v = sp().sys_value_c;
    return v < 1 ? 10 : (v > 500 ? 500 : v);
}
int system_get_value_d() {
    int v = sp().sys_value_d;
    return v < 10 ? 10 : (v > 500 ? 500 : v);
}
int system_get_value_e() {
    int v = sp().sys_value_e;
    return v < 5 ? 20 : (v > 500 ? 500 : v);
}
int system_get_value_f() {
    return sp().sys_value_f < 8 ? 20 : sp().sys_value_f;
}
int system_get_value_g() {
    return sp().sys_value_g == 0 ? 15 : sp().sys_value_g;
}
int system_get_value_h() {
    return sp().sys_value_h == 0 ? 5 : sp().sys_value_h;
}
int system_get_value_i() {
    return sp().sys_value_i < 6 ? 600 : sp().sys_value_i;
}
int system_get_flag_j() {
    return flag_is_yes(sp().sys_flag_j);
}
int system_sign_calibrate_hours() {
    return sp().sign_calibrate_hours <= 0 ? 24 : sp().sign_calibrate_hours;
}
int system_wireless_time_adjust() {
    return static_cast<uint32_t>(sp().wireless_time_adjust) < 60u ? sp().wireless_time_adjust : 0;
}
int system_enq_timeout_minutes() {
    return sp().enq_timeout_minutes <= 0 ? 2 : sp().enq_timeout_minutes;
}
int system_archives_enabled() {
    return 1;
}

const char* system_logo_file() {
    return text_or(sp().logo_file, 28, "QuorvaneLogo.jpg");
}
const char* system_login_label() {
    return text_or(sp().login_label, 12, "User ID");
}
const char* system_password_label() {
    return text_or(sp().password_label, 12, "Password");
}
const char* system_dial_prefix() {
    return prefix_for(sp().dial_prefix_code[0]);
}
const char* system_dial_prefix2() {
    return prefix_for(sp().dial_prefix_code2[0]);
}

const char* system_background_color_by_index(int index) {
    if (index >= 1 && index <= 140) return kColors[index];
    if (index == 141) return "#CCCCCC";
    if (index == 142) return "#ZZZZZZ";
    return "white";
}
const char* system_foreground_color_by_index(int index) {
    if (index >= 1 && index <= 140) return kColors[index];
    if (index == 141) return "#CCCCCC";
    if (index == 142) return "#ZZZZZZ";
    return "black";
}
const char* system_background_color_name() {
    return system_background_color_by_index(sp().background_color);
}
const char* system_foreground_color_name() {
    return system_foreground_color_by_index(sp().foreground_color);
}
// The caller keeps the index within 0..142; anything outside gives "black" here
// rather than reading past the table.
const char* system_color_name(int index) {
    if (index <= 0 || index > 142) return kColors[8];
    return kColors[index];
}

void system_copy_code(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::memset(buffer, 0, size_t(size));
    string_copy_max(buffer, db_system_code, size < 4 ? size : 4);
}

int system_use_upper_case() {
    return SystemFileSize("/etc/tollgar/use_upper_case", "") > 0 ? 1 : 0;
}

void system_normalise_sysadmin(char* field, int size) {
    if (field && std::strcmp(field, "SYS ADMIN ") == 0) string_copy_pad(field, "SYSADMIN", size);
}

int system_orbiton_mobile_app_show() {
    return config_get_int(nullptr, "ORBITON_MOBILE_APP_SHOW", 0);
}

int system_qvu_inactivity_timeout() {
    if (g_inactivity_timeout == -1)
        g_inactivity_timeout = config_get_int(nullptr, "TGBANNER_QVU_INACTIVITY_TIMEOUT", 3600);
    return g_inactivity_timeout;
}

int tio_read_socket_byte(unsigned char* output) {
    return _tio_read(output);
}
