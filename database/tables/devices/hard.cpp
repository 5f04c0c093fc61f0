// The hardware table module: the accessors of the table template for table 9,
// the camera-id side file kept beside camera records on the local tables, and
// the copies between the record and the device screens' edit fields.
#include "database/tables/devices/hard.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "database/link/text_record.h"
#include "database/tables/devices/hard_table.h"
#include "database/tables/devices/kind_predicates.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

char g_camera_id[HARD_CAMERA_ID_SIZE] = "";
_hard_fields g_fields{};

// A NUL-terminated copy of a record's kind code (10 characters).
struct kind_text {
    char code[11];
    explicit kind_text(const _hard& r) {
        std::memcpy(code, r.device_type, 10);
        code[10] = 0;
    }
};

bool is_camera(const _hard& r) {
    return HardwareIsCamera(kind_text(r).code) != 0;
}

// "/home/tollgar/record/camera_id<company>.<record>.txt"
void camera_file(char* path, int size, long record_number) {
    std::snprintf(path, size, "/home/tollgar/record/camera_id%s.%ld.txt", TimeShareGetDotName(),
                  record_number);
}

// After a record was reached on the local tables: a camera's id comes from
// its side file; other kinds have none.
void camera_refresh() {
    g_camera_id[0] = 0;
    _hard* r = hard_record();
    if (!r || !hard::st().handle || !is_camera(*r)) return;
    char path[200];
    camera_file(path, sizeof path, hard::getcur());
    if (SystemReadFile(g_camera_id, sizeof g_camera_id, path) < 0) g_camera_id[0] = 0;
}

// After add or write on the local tables: a camera's id goes to its side file.
void camera_store(long record_number) {
    _hard* r = hard_record();
    if (!r || !hard::st().handle || record_number <= 0 || !is_camera(*r)) return;
    if (!string_has_text(g_camera_id, sizeof g_camera_id)) return;
    char path[200];
    camera_file(path, sizeof path, record_number);
    SystemWriteFile(g_camera_id, -1, path, 0);
}

// A reading accessor: on the local tables a record reached refreshes the
// camera id.
int reached(int result) {
    if (result > 0 && hard::st().handle) camera_refresh();
    return result;
}

// Copies a field of the record (width bytes, maybe not terminated) into an
// edit buffer of the same width.
template <size_t N>
void field_out(char (&edit)[N], const char (&field)[N]) {
    std::memcpy(edit, field, N - 1);
    edit[N - 1] = 0;
}

enum class letters { as_typed, upper, lower };

// An edit buffer back into a record field, blank-padded or as it stands.
template <size_t N>
void field_in(char (&field)[N], const char (&edit)[N], bool padded, letters how) {
    char text[N];
    std::memcpy(text, edit, N - 1);
    text[N - 1] = 0;
    if (how != letters::as_typed)
        for (char& c : text) {
            if (!c) break;
            auto u = static_cast<unsigned char>(c);
            c = static_cast<char>(how == letters::upper ? std::toupper(u) : std::tolower(u));
        }
    if (padded)
        string_copy_pad(field, text, N);
    else
        string_copy_max(field, text, N);
}

}  // namespace

_hard* db_hard_record() {
    return hard_record();
}

namespace {

// The text link carries this record: it reaches the buffer, and gives the
// current record number of a reply, through this registration.
[[maybe_unused]] const int g_text_table = tio_text_table_register(
    hard_table::database,
    {[]() -> void* { return db_hard_record(); }, nullptr, db_hard_set_currency});

}  // namespace
char* db_hard_camera_id() {
    return g_camera_id;
}
_hard_fields* db_hard_fields() {
    return &g_fields;
}

int db_hard_init() {
    return hard::init();
}
int db_hard_close() {
    g_camera_id[0] = 0;
    return hard::close();
}
int db_hard_setkey(int key) {
    return hard::setkey(key);
}
int db_hard_getcur() {
    return hard::getcur();
}
int db_hard_setcur(int record_number) {
    return reached(hard::setcur(record_number));
}
int db_hard_pos() {
    return hard::pos();
}
int db_hard_add() {
    // The record is stamped with the running system's code before it goes out.
    if (_hard* r = hard_record()) string_copy_max(r->res_id, db_system_code, sizeof r->res_id);
    int r = hard::add();
    if (r > 0) camera_store(r);
    return r;
}
int db_hard_find() {
    return reached(hard::find());
}
int db_hard_find_raw() {
    // Only the system code travels and comes back.
    if (hard::remote()) {
        tio_issue(hard::st().key, HARD_DATABASE, KCMD_FINDR, hard::st().record, 0, 4);
        return tio_recv_result(&hard::st().currency, hard::st().record, 4);
    }
    return hard::find_raw();
}
int db_hard_read() {
    return reached(hard::read());
}
int db_hard_next() {
    return reached(hard::next());
}
int db_hard_prev() {
    return reached(hard::prev());
}
int db_hard_start() {
    return reached(hard::start());
}
int db_hard_next_raw() {
    return hard::next_raw();
}
int db_hard_start_raw() {
    return hard::start_raw();
}
int db_hard_write() {
    int r = hard::write();
    if (r > 0) camera_store(hard::getcur());
    return r;
}
int db_hard_delete() {
    long record_number = hard::st().handle ? hard::getcur() : 0;
    int r = hard::del();
    if (record_number > 0 && r >= 0) {
        char path[200];
        camera_file(path, sizeof path, record_number);
        unlink(platform::rooted(path).c_str());
        g_camera_id[0] = 0;
    }
    return r;
}
int db_hard_lock() {
    return hard::lock();
}
int db_hard_unlock() {
    return hard::unlock();
}
int db_hard_seterror() {
    return hard::seterror();
}

int db_hard_verify(int result) {
    if (hard::remote() && !talvik_second_remote_mode) return result;
    return reached(hard::verify(result));
}

int db_hard_record_to_fields() {
    _hard* r = hard_record();
    if (!r) return -1;
    _hard_fields& f = g_fields;
    field_out(f.comm_port, r->comm_port);
    field_out(f.atch_dev_adr, r->atch_dev_adr);
    field_out(f.pager_name, r->pager_name);
    field_out(f.pager_id, r->pager_id);
    field_out(f.node_name, r->node_name);
    field_out(f.device_type, r->device_type);
    field_out(f.device_owner, r->device_owner);
    f.owner_name[0] = 0;
    field_out(f.free_text_1, r->free_text_1);
    field_out(f.free_text_2, r->free_text_2);
    field_out(f.epage, r->epage);
    field_out(f.dial_out_text, r->dial_out_text);
    field_out(f.camera_control, r->camera_control);
    field_out(f.msg_name_default, r->msg_name_default);
    field_out(f.directory, r->directory);
    field_out(f.pager_phone, r->pager_phone);
    field_out(f.terminal_server_ip, r->terminal_server_ip);
    field_out(f.transmitter, r->transmitter);
    field_out(f.deviceid, r->deviceid);
    field_out(f.site, r->site);
    f.timezone = r->timezone;
    f.baudrate = r->baudrate;
    f.min_priority = r->min_priority;
    f.sound_allow = r->sound_allow;
    f.winclient = r->winclient;
    f.char_limit = r->char_limit;
    f.verify = r->verify;
    f.clock_format = r->clock_format;
    f.decommissioned = r->decommissioned;
    f.checkin_interval = r->checkin_interval;
    f.page_sound = r->page_sound;
    f.page_zone = r->page_zone;
    f.page_message_type = r->page_message_type;
    f.transmitter_id = r->transmitter_id;
    f.lumicaster_input = r->lumicaster_input;
    f.lumicaster_model = r->lumicaster_model;
    f.lumicaster_source = r->lumicaster_source;
    f.lumicaster_volume_normal = r->lumicaster_volume_normal;
    f.lumicaster_volume_pa_adjust = r->lumicaster_volume_pa_adjust;
    f.lumicaster_volume_mixer = r->lumicaster_volume_mixer;
    f.lumicaster_volume_mic = r->lumicaster_volume_mic;
    f.parity = r->parity;
    f.update_mode = r->update_mode;
    f.camera_resolution = r->camera_resolution;
    f.xml_type = r->xml_type;
    return 0;
}

int db_hard_fields_to_record(int flag) {
    _hard* r = hard_record();
    if (!r) return -1;
    const _hard_fields& f = g_fields;
    constexpr bool padded = true, as_is = false;
    field_in(r->pager_name, f.pager_name, padded, letters::upper);
    field_in(r->pager_id, f.pager_id, padded, letters::upper);
    field_in(r->device_type, f.device_type, padded, letters::upper);
    field_in(r->deviceid, f.deviceid, padded, letters::upper);
    field_in(r->site, f.site, padded, letters::upper);
    field_in(r->dial_out_text, f.dial_out_text, as_is, letters::upper);
    field_in(r->node_name, f.node_name, padded, letters::as_typed);
    field_in(r->atch_dev_adr, f.atch_dev_adr, as_is, letters::as_typed);
    field_in(r->device_owner, f.device_owner, padded, letters::as_typed);
    field_in(r->pager_phone, f.pager_phone, padded, letters::as_typed);
    field_in(r->terminal_server_ip, f.terminal_server_ip, padded, letters::as_typed);
    field_in(r->free_text_1, f.free_text_1, as_is, letters::as_typed);
    field_in(r->free_text_2, f.free_text_2, as_is, letters::as_typed);
    field_in(r->camera_control, f.camera_control, as_is, letters::as_typed);

    const kind_text kind(*r);
    // Alarm points name messages and transmitters in the letters typed.
    const letters names = HardwareIsAlarmPoint(kind.code) ? letters::as_typed : letters::upper;
    field_in(r->msg_name_default, f.msg_name_default, padded, names);
    field_in(r->directory, f.directory, padded, names);
    const bool variable = f.transmitter[0] == '#' || f.transmitter[0] == '?';
    field_in(r->transmitter, f.transmitter, padded, variable ? letters::as_typed : names);
    // Tag ids of the location system are stored in lower case.
    const bool tag = std::strcmp(kind.code, "SONITORTAG") == 0;
    field_in(r->epage, f.epage, padded, tag ? letters::lower : letters::as_typed);
    if (string_has_text(f.comm_port, sizeof f.comm_port))
        field_in(r->comm_port, f.comm_port, as_is, letters::as_typed);
    else
        string_copy_max(r->comm_port, "00", sizeof r->comm_port);

    r->timezone = f.timezone;
    r->baudrate = f.baudrate;
    r->min_priority = f.min_priority;
    r->sound_allow = f.sound_allow;
    r->winclient = f.winclient;
    r->char_limit = f.char_limit;
    r->verify = f.verify;
    r->clock_format = f.clock_format;
    r->decommissioned = f.decommissioned;
    r->checkin_interval = f.checkin_interval;
    r->page_sound = f.page_sound;
    r->page_zone = f.page_zone;
    r->page_message_type = f.page_message_type;
    r->transmitter_id = f.transmitter_id;
    r->lumicaster_input = f.lumicaster_input;
    r->lumicaster_model = f.lumicaster_model;
    r->lumicaster_source = f.lumicaster_source;
    r->lumicaster_volume_normal = f.lumicaster_volume_normal;
    r->lumicaster_volume_pa_adjust = f.lumicaster_volume_pa_adjust;
    r->lumicaster_volume_mixer = f.lumicaster_volume_mixer;
    r->lumicaster_volume_mic = f.lumicaster_volume_mic;
    r->parity = f.parity;
    r->update_mode = f.update_mode;
    r->camera_resolution = f.camera_resolution;
    r->xml_type = f.xml_type;

    if (flag == 0) {
        char now[12];
        datetime_now_dtsec(now);
        string_copy_max(r->dtsec, now, sizeof r->dtsec);
        r->client_ip[0] = 0;
        string_fill(r->text_724, ' ', sizeof r->text_724);
    }
    return 0;
}

void db_hard_set_currency(long currency) {
    hard::st().currency = int(currency);
}
