// Inovonics EchoStream receivers (see inovonics.h).
//
// The decoder trusts nothing in the stream: a packet's length byte decides
// where the next packet starts, so a length below 2 moves on by one byte
// (a 0 would never move) and a packet that reaches past the bytes read is
// left undecoded; every field read lies inside the packet.
//
// Divisions:
//   the packet fields and their decoding helpers: status, key bits, originator
//     ids, key alarms, class keys, sub-messages;
//   the checksum, the alarm text dump, the reset and the duplicate check;
//   the decoding of an information line and of an EchoStream packet;
//   the FA403 receiver's initialisation and alive check;
//   the vectored wait with the reset of a silent port.
#include "drivers/contacts/inovonics.h"

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/system_switches.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/wait.h"

namespace {

constexpr const char* kDumpMarker = "/etc/tollgar/use_button_dump_alarm_text";
constexpr const char* kMainLogMarker = "/etc/tollgar/tgbanner_echostream_log_main_process";
// The EN6080's log-in when the device record names none: a setting whose
// default is the receiver's factory log-in. Never logged.
constexpr const char* kDefaultLoginKey = "ECHOSTREAM_DEFAULT_LOGIN";
constexpr const char* kDefaultLogin = "Kovel:Tarbu";

int g_checksum = -1;
int g_dump = -1;
int g_no_main_log = -1;

struct DuplicateSlot {
    long k1 = 0, k2 = 0, k3 = 0;
    long stored = 0;  // 0: empty
};
std::array<DuplicateSlot, 30> g_duplicates;

bool file_exists(const char* path) {
    struct stat st{};
    return ::stat(platform::rooted(path).c_str(), &st) == 0;
}

std::string kind_code(const _hardware* device) {
    char code[11] = {};
    HardwareKindCode(code, int(device->kind));
    return code;
}

void store_checkin(_hardware* device) {
    if (device) device->last_checkin = int32_t(platform::clock_time());
}

// A bounded view of one packet: bytes past its end read as 0.
struct Packet {
    const unsigned char* p;
    int size;
    int at(int i) const { return i >= 0 && i < size ? p[i] : 0; }
};

// Status bits from s0: low battery, tamper, supervisory.
int status_from(int s0) {
    return s0 & (kInovonicsLowBattery | kInovonicsTamper | kInovonicsSupervisory);
}

int key_bit_count(int s1) {
    return __builtin_popcount(unsigned(s1 & 0x0f));
}

void set_id(unsigned char id[4], const unsigned char* originator) {
    id[0] = 0;
    std::memcpy(id + 1, originator, 3);
}

long originator_of(const unsigned char* o) {
    return (long(o[0]) << 16) | (long(o[1]) << 8) | long(o[2]);
}

// The alarm key of s1 unless tamper or supervisory is set: the lowest key
// bit gives the button.
void key_alarm(int s1, int* button, int* status) {
    if (*status & (kInovonicsTamper | kInovonicsSupervisory)) return;
    for (int bit = 0; bit < 4; ++bit)
        if (s1 & (1 << bit)) {
            *status |= kInovonicsAlarm;
            *button = bit;
            return;
        }
}

// A 0x13 security message (message id 0xB2); false ends the decoding.
bool decode_security(_hardware* device, Packet k, unsigned char id[4], int* button, int* status,
                     bool* counted) {
    const int s1 = k.at(11), s0 = k.at(12);
    *status = status_from(s0);
    *button = 0;
    if (!(*status & (kInovonicsTamper | kInovonicsSupervisory))) {
        if (k.size < 15) {
            log_printf(3, 1, "",
                       "InovonicsEchostreamDecode() (invalid length < 15) ignore packet length=%d",
                       k.size);
            InovonicsDumpAlarmText(k.p, k.size);
            return false;
        }
        key_alarm(s1, button, status);
    }
    const unsigned char originator[3] = {uint8_t(k.at(3)), uint8_t(k.at(4)), uint8_t(k.at(5))};
    const long o = originator_of(originator);
    const long hop = (long(k.at(7)) << 16) | (long(k.at(8)) << 8) | k.at(9);
    char text[64];
    std::snprintf(text, sizeof text, "%s header=%02x",
                  (*status & kInovonicsAlarm) ? "Alarm"
                  : (*status & kInovonicsTamper) ? "Tamper"
                  : (*status & kInovonicsSupervisory) ? "Supervisory"
                  : (*status & kInovonicsLowBattery) ? "low battery" : "",
                  k.at(0));
    char os[32], hs[32];
    std::snprintf(os, sizeof os, "%ld,0x%lx", o, o);
    std::snprintf(hs, sizeof hs, "%ld,0x%lx", hop, hop);
    log_printf(3, 1, "",
               "InovonicsEchostreamDecode() %s length=%02x mid=%02x originator=%s hop=%s pti=%02x "
               "s1=%02x s0=%02x",
               text, k.size, k.at(2), os, hs, k.at(10), s1, s0);
    set_id(id, originator);
    if (key_bit_count(s1) >= 2) {
        log_printf(3, 1, "",
                   "InovonicsEchostreamDecode() Warning SKIPPING false data (more than one KEY in "
                   "alarm) - %s length=%02x mid=%02x originator=%s hop=%s pti=%02x s1=%02x s0=%02x",
                   text, k.size, k.at(2), os, hs, k.at(10), s1, s0);
    } else if (s1 == 0x11 && s0 == 4) {
        log_printf(3, 1, "",
                   "InovonicsEchostreamDecode() Warning SKIPPING false data - %s length=%02x "
                   "mid=%02x originator=%s hop=%s pti=%02x s1=%02x s0=%02x",
                   text, k.size, k.at(2), os, hs, k.at(10), s1, s0);
    } else {
        *counted = true;
        if (*status & kInovonicsAlarm) InovonicsDumpAlarmText(k.p, k.size);
    }
    store_checkin(device);
    return true;
}

// Class ">" data of a 0x72 message or of an aggregated sub-message.
void decode_class_key(int pti, int s1, int s0, int* button, int* status, int* msg_class) {
    *button = 0;
    if (pti == 0x25) {
        if (msg_class) *msg_class = 37;
        *status = (s0 & 0x04) ? kInovonicsLowBattery : 0;
        if (s1 & 0x02)
            *status |= 0x82;
        else if (s1 & 0x01)
            *status |= 0x81;
        return;
    }
    *status = status_from(s0);
    key_alarm(s1, button, status);
}

// The sub-message `index` of an aggregated packet whose count byte sits at
// `count_at`; -1 when it lies outside the packet.
int sub_message_at(Packet k, int count_at, int index) {
    int at = count_at + 3;
    for (int i = 0; i < index; ++i) {
        const int len = k.at(at);
        if (len < 1) return -1;
        at += len;
    }
    return at + 8 <= k.size ? at : -1;
}

}  // namespace

int InovonicsCheckSum(const unsigned char* packet, int available) {
    if (g_checksum < 0) {
        g_checksum = config_get_int(nullptr, "TGBANNER_USE_INOVONICS_CHECKSUM", 0);
        log_printf(3, 1, "", "InovonicsCheckSum() active=%d", g_checksum);
    }
    if (g_checksum == 0) return 0;
    const int at = available > 1 ? packet[1] : -1;
    if (at < 0 || at >= available) {
        log_printf(3, 1, "", "InovonicsCheckSum() error sum=%02x expected_sum=%02x", 0, 0);
        InovonicsDumpAlarmText(packet, available);
        return -1;
    }
    unsigned sum = 0;
    for (int i = 0; i < at; ++i) sum += packet[i];
    if ((sum & 0xff) == packet[at]) return 0;
    log_printf(3, 1, "", "InovonicsCheckSum() error sum=%02x expected_sum=%02x", sum & 0xff,
               packet[at]);
    InovonicsDumpAlarmText(packet, available);
    return -1;
}

void InovonicsDumpAlarmText(const unsigned char* packet, int available) {
    if (g_dump < 0) g_dump = file_exists(kDumpMarker) ? 1 : 0;
    if (!g_dump || available < 2) return;
    const int n = std::min<int>(packet[1], available);
    std::string hex;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x ", packet[i]);
        hex += b;
    }
    log_printf(3, 1, "", "InovonicsDumpAlarmText() length=(%d,%02xh) '%s'", packet[1], packet[1],
               hex.c_str());
}

int InovonicsNoMainProcessLog() {
    if (g_no_main_log < 0) g_no_main_log = file_exists(kMainLogMarker) ? 0 : 1;
    return g_no_main_log;
}

void inovonics_reset() {
    g_checksum = g_dump = g_no_main_log = -1;
    g_duplicates = {};
}

int InovonicsDuplicateCheck(long key1, long key2, long key3, int mode) {
    const long now = long(platform::clock_time());
    DuplicateSlot* free_slot = nullptr;
    for (DuplicateSlot& s : g_duplicates) {
        if (s.stored && now - s.stored > 4) s = {};
        if (mode == 1) {
            if (s.stored && s.k1 == key1 && s.k2 == key2 && s.k3 == key3) return 0;
            if (!s.stored && !free_slot) free_slot = &s;
        } else if (mode == 0) {
            s = {};
        }
    }
    if (mode == 1 && free_slot) *free_slot = {key1, key2, key3, now};
    return 1;
}

int InovonicsDecodeInformation(const char* line, int* o1, int* o2, int* o3, int* o4, int* o5,
                               int* o6, int* o7, int length) {
    auto field = [&](int n) {
        const int start = 1 + 3 * n;
        int value = 0;
        for (int i = start; i < start + 3 && i < length; ++i) {
            const char c = line[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = value * 16 + digit;
        }
        return value;
    };
    if (length > 0 && line[0] == 'T') {
        *o2 = 0;
        *o1 = field(0);
        *o3 = field(1);
        *o4 = field(2);
        return 1;
    }
    if (length > 0 && line[0] == 'B') {
        *o1 = *o2 = 0;
        if (length == 19) {
            *o3 = field(2);
            *o4 = field(3);
            *o5 = field(4);
            *o6 = *o7 = 0;
            return 1;
        }
        if (length == 25) {
            *o3 = field(2);
            *o4 = field(3);
            *o6 = field(4);
            *o7 = field(5);
            *o5 = field(6);
            return 1;
        }
        log_printf(3, 1, "", "Inovonics error in packet length - ignoring %d", length);
        return 0;
    }
    log_printf(3, 1, "", "Inovonics unknown information length=%d '%.*s'", length,
               std::max(length, 0), line);
    return 0;
}

int InovonicsEchostreamDecode(_hardware* device, int* index, const unsigned char* bytes,
                              unsigned char id[4], int* button, int* status, int length,
                              int* msg_class) {
    bool counted = false, recognised = false;
    int pos = 0;
    while (pos < length) {
        const int type = bytes[pos];
        const bool known = type == 0x03 || type == 0x04 || type == 0x10 || type == 0x11 ||
                           type == 0x13 || type == 0x1c || type == 0x1f || type == 0x72;
        if (!known) {
            ++pos;
            continue;
        }
        const int len = pos + 1 < length ? bytes[pos + 1] : 0;
        if (len < 2) {  // no length to skip by: move on by one byte
            ++pos;
            continue;
        }
        if (pos + len > length) break;  // cut short by the end of the read
        recognised = true;
        const Packet k{bytes + pos, len};
        switch (type) {
        case 0x11:
            if (len == 4) {
                const int s0 = k.at(3);
                if (s0 & 0x80) log_printf(3, 1, "", "Receiver jammed reported s0=%02x", s0);
                if (s0 & 0x20) log_printf(3, 1, "", "Receiver case tamper s0=%02x", s0);
                if (s0 & 0x10) {
                    store_checkin(device);
                    if (device)
                        log_printf(3, 1, "", "Receiver check in deviceid='%s'", device->device_id);
                    else
                        log_printf(3, 1, "", "Receiver check in");
                }
                if (s0 & 0x08) log_printf(3, 1, "", "Receiver reset");
                if (s0 & 0x01) log_printf(3, 1, "", "Receiver link failure s0=%02x", s0);
            } else {
                log_printf(3, 1, "", "Receiver supervisory packet but invalid length %d", len);
            }
            break;
        case 0x13:
            if (k.at(2) == 0xb2 && !decode_security(device, k, id, button, status, &counted))
                return 0;
            break;
        case 0x1c:
        case 0x1f: {
            const bool header = type == 0x1f;
            if (len == (header ? 4 : 5)) {
                log_printf(3, 1, "", header ? "Check-In header received."
                                            : "Check-In or status message header received.");
                store_checkin(device);
            } else {
                log_printf(3, 1, "",
                           header ? "Check-In header but invalid length %d"
                                  : "Check-In or status message header but invalid length %d",
                           len);
            }
            break;
        }
        case 0x72: {
            if (InovonicsCheckSum(k.p, length - pos) != 0) {
                if (index) *index = 0;
                return 0;
            }
            const int traces = k.at(10);
            const int t = 4 * traces;
            if (len < t) {
                log_printf(3, 1, "",
                           "Security message invalid trace skip length=%d trace_count=%d "
                           "trace_skip=%d",
                           len, traces, t);
                return 0;
            }
            const unsigned char originator[3] = {uint8_t(k.at(3)), uint8_t(k.at(4)),
                                                 uint8_t(k.at(5))};
            const long o = originator_of(originator);
            const int mbc = k.at(12 + t);
            if (mbc != 2)
                log_printf(3, 1, "",
                           "Security message received length=%d originator=%04lx button=%ld "
                           "hop=%04x trace_count=%2d mbc=%02x ",
                           len, o, o, k.at(11 + t), traces, mbc);
            if (mbc == 0x3e) {
                const int pti = k.at(13 + t), s1 = k.at(14 + t), s0 = k.at(15 + t);
                decode_class_key(pti, s1, s0, button, status, msg_class);
                set_id(id, originator);
                if (*status & kInovonicsAlarm) InovonicsDumpAlarmText(k.p, k.size);
                log_printf(3, 1, "",
                           "Security message originator=%ld button=%d pti=%02x s1=%02x s0=%02x", o,
                           *button, pti, s1, s0);
                counted = true;
            } else if (mbc == 0x41) {
                // The repeater reports for itself: its event carries its own
                // originator, never the cleared id of originator 0.
                set_id(id, originator);
                *status = 0;
                log_printf(3, 1, "", "Security repeater originator=%ld button=%d ", o, *button);
                counted = true;
            } else if (mbc == 0x3c) {
                set_id(id, originator);
                std::string hex;
                char b[8];
                for (int i = 0; i < 30 && i < len; ++i) {
                    std::snprintf(b, sizeof b, " %X", k.at(i));
                    hex += b;
                }
                log_printf(5, 1, "inovonics_temperature", "EchoStream temp/humidity originator=%ld %s ",
                           o, hex.c_str());
                *status = (k.at(23 + t) & 0x40) ? kInovonicsLowBattery : 0;
                counted = true;
            } else if (mbc == 0x02 && index) {
                const int count_at = 13 + t;
                const int count = k.at(count_at);
                const int at = sub_message_at(k, count_at, *index);
                if (count < 1 || at < 0) {
                    *index = 0;
                    return 0;
                }
                const unsigned char* sub = k.p + at;
                set_id(id, sub + 1);
                bool sub_counted = false;
                if (sub[4] == 0x3e) {
                    decode_class_key(sub[5], sub[6], sub[7], button, status, msg_class);
                    ++*index;
                    sub_counted = true;
                } else if (sub[4] == 0x3c) {
                    ++*index;
                    *status = (k.at(23 + t) & 0x40) ? kInovonicsLowBattery : 0;
                    sub_counted = true;
                } else {
                    log_printf(3, 1, "", "Warning message class %02x aggregated not supported",
                               sub[4]);
                }
                if (*status & kInovonicsAlarm) InovonicsDumpAlarmText(k.p, k.size);
                log_printf(5, 1, "inovonics",
                           "Aggregated MBC count=%d length=%d i=%d originator=%ld "
                           "id=%02x%02x%02x%02x s0=%02x s1=%02x",
                           count, len, *index, originator_of(sub + 1), id[0], id[1], id[2], id[3],
                           sub[7], sub[6]);
                if (*index >= count) *index = 0;
                store_checkin(device);
                return sub_counted ? 1 : 0;
            } else {
                log_printf(3, 1, "", "Security message unknown MBC header %02xh", mbc);
            }
            break;
        }
        default:
            break;  // other receiver packets: skipped by their length
        }
        pos += len;
    }
    if (!recognised) {
        std::string shown;
        for (int i = 0; i < 20 && i < length; ++i) {
            char b[4];
            std::snprintf(b, sizeof b, "%02x", bytes[i]);
            shown += b;
        }
        log_printf(3, 1, "", "InovonicsEchostreamDecode() unknown packet length=%d '%s'", length,
                   shown.c_str());
        if (length > 1) InovonicsDumpAlarmText(bytes, length);
    }
    return counted ? 1 : 0;
}

namespace {

struct Fa403Step {
    const char* command;
    const char* reply;
};
constexpr Fa403Step kFa403Steps[] = {{"MM 10 00\r", "OK\r"}, {"MM 00 54\r", "OK\r"},
                                     {"RESET\r", "\r"},       {"MM 10 00\r", "OK\r"},
                                     {"MD 06\r", "\r"},       {"VER\r", "\r"}};

std::string basic_login(const _hardware* device) {
    const std::string user = field_text(device->user_name, sizeof device->user_name);
    const std::string pass = field_text(device->password, sizeof device->password);
    if (!user.empty() && !pass.empty()) return user + ":" + pass;
    char login[128];
    config_get_string(nullptr, kDefaultLoginKey, login, sizeof login, kDefaultLogin);
    return login;
}

}  // namespace

int InovonicsInitialize(_hardware* device) {
    store_checkin(device);
    const std::string code = kind_code(device);
    if (device->kind == kinds::echostream_en6080) {
        const std::string login = basic_login(device);
        char encoded[256] = {};
        SystemBase64Encode(login.c_str(), encoded, sizeof encoded);
        std::string b64 = encoded;
        while (!b64.empty() && std::isspace(static_cast<unsigned char>(b64.back()))) b64.pop_back();
        const std::string request =
            "GET /PSIA/Metadata/stream?AreaControlEvents=true HTTP/1.1\r\nAuthorization: Basic " +
            b64 + "\r\n\r\n";
        if (!signdriver::port_write(device, request, signdriver::WriteFailure::logged)) {
            log_printf(3, 1, "", "InovonicsInitialize() %s device not responding %s port=%d.",
                       code.c_str(), device->ip_address, int(device->ip_port));
            return 0;
        }
    } else if (device->kind == kinds::echostream_en6040) {
        static constexpr char kOpen[] = {0x1f, 0x04, 0x00, 0x00, 0x23};
        signdriver::port_write(device, kOpen, int(sizeof kOpen), signdriver::WriteFailure::logged);
    } else if (device->kind == kinds::fa403_receiver) {
        for (const Fa403Step& step : kFa403Steps) {
            std::string shown = step.command;
            shown.pop_back();
            if (!signdriver::port_write(device, step.command, int(std::strlen(step.command)),
                                        signdriver::WriteFailure::logged)) {
                log_printf(3, 1, "", "InovonicsInitialize() %s device error %s comm=%d [%s].",
                           code.c_str(), device->ip_address, int(device->port_number),
                           shown.c_str());
                return 0;
            }
            char reply[100];
            const int r = HardwareWaitFor(device->port_handle, device, step.reply, nullptr,
                                          nullptr, reply, sizeof reply, 5);
            if (r < 0) {
                log_printf(3, 1, "", "InovonicsInitialize() %s device error %s comm=%d [%s].",
                           code.c_str(), device->ip_address, int(device->port_number),
                           shown.c_str());
                return 0;
            }
            if (r == 0) {
                log_printf(3, 1, "",
                           "InovonicsInitialize() %s device not responding %s port=%d comm=%d "
                           "[%s].",
                           code.c_str(), device->ip_address, int(device->ip_port),
                           int(device->port_number), shown.c_str());
                return 0;
            }
            log_printf(3, 1, "",
                       "InovonicsInitialize() %s device responding %s port=%d comm=%d [%s].",
                       code.c_str(), device->ip_address, int(device->ip_port),
                       int(device->port_number), shown.c_str());
            platform::sleep_ms(600);
        }
    }
    return 1;
}

int InovonicsCheckAlive(_hardware* device) {
    const long now = long(platform::clock_time());
    if (device->kind == kinds::echostream_receiver || device->kind == kinds::echostream_en6040) {
        const long limit = device->kind == kinds::echostream_receiver ? 60 : 305;
        if (now > long(device->last_checkin) + limit) {
            log_printf(5, 1, "inovonics", "InovonicsCheckAlive() deviceid='%s' timeout",
                       device->device_id);
            return -1;
        }
        log_printf(5, 1, "inovonics", "InovonicsCheckAlive() deviceid='%s' monitor OK",
                   device->device_id);
        if (HardwareDeviceIsLocalPort(device)) {
            HardwareUpdateDeviceStatus(device, 5);
            HardwareClearSystemAlert(device);
        }
        return 1;
    }
    if (device->kind == kinds::echostream_en6080) return 1;
    if (device->kind != kinds::fa403_receiver || device->port_handle < 0) return 0;
    // The port layer's read alarm stands at 20 s for the check-in's exchange
    // and back at 0 on every way out, the stop that ends the thread in a wait
    // included.
    struct ReadAlarm {
        ReadAlarm() { port_set_alarm(20); }
        ~ReadAlarm() { port_set_alarm(0); }
        ReadAlarm(const ReadAlarm&) = delete;
        ReadAlarm& operator=(const ReadAlarm&) = delete;
    } alarm;
    const std::string code = kind_code(device);
    char waiting[101] = {};
    const int flushed = HardwareWaitUpTo(device->port_handle, waiting, 100, 0, 1);
    if (flushed > 0) log_printf(3, 1, "", "InovonicsCheckAlive() flushing '%s'", waiting);
    char reply[100] = {};
    int r = -1;
    if (signdriver::port_write(device, "MM 10 00\r", 9, signdriver::WriteFailure::logged))
        r = HardwareWaitFor(device->port_handle, device, "OK\r", nullptr, nullptr, reply,
                            sizeof reply, 5);
    if (r < 0) {
        log_printf(3, 1, "", "InovonicsCheckAlive() %s status=%d missed button keep alive.",
                   code.c_str(), r);
        log_printf(3, 1, "", "InovonicsCheckAlive() %s '%s'", code.c_str(), reply);
        return 1;
    }
    if (r > 0) {
        store_checkin(device);
        log_printf(3, 1, "", "InovonicsCheckAlive() %s '%s'", code.c_str(), reply);
        return 1;
    }
    if (flushed > 0 || reply[0] || now - long(device->last_checkin) <= 600) {
        log_printf(3, 1, "", "InovonicsCheckAlive() %s '%s'", code.c_str(), reply);
        return 1;
    }
    log_printf(3, 1, "",
               "InovonicsCheckAlive() %s timeout on check-in (close and re-open) status=%d.",
               code.c_str(), r);
    log_printf(3, 1, "", "InovonicsCheckAlive() %s '%s'", code.c_str(), reply);
    return -1;
}

namespace {

// A port that the wait reported ready but that holds no byte: the peer has
// gone or the line has failed. It is closed and, after a pause that lets a
// local receiver settle, opened again.
void reset_silent_port(_hardware* device, int fd) {
    log_printf(3, 1, "", "Warning '%s' indicates data available but no data found - resetting (%d)",
               device->device_id, fd);
    const bool local_receiver =
        (device->kind == kinds::rs232_input || device->kind == kinds::echostream_receiver ||
         device->kind == kinds::echostream_en6040) &&
        HardwareDeviceIsLocalPort(device);
    HardwareDisablePort(device, 1, local_receiver ? 1 : 0);
    if (local_receiver) platform::sleep_ms(100);
    platform::sleep_ms(1100);
    BannerOpenPort(device, 1);
}

}  // namespace

bool InovonicsVectoredWait(int seconds) {
    platform::WaitItem items[platform::kWaitMaxItems];
    _hardware* devices[platform::kWaitMaxItems];
    int count = 0;
    for (_hardware* d = banner_get_hardware_list(); d && count < platform::kWaitMaxItems;
         d = d->next) {
        if (d->decommissioned || d->port_handle < 0 || !BannerIsInputDevice(d)) continue;
        items[count] = {d->port_handle, platform::WaitOn::readable};
        devices[count++] = d;
    }
    if (count == 0) return false;
    const int first = platform::wait_any(items, count, int64_t(seconds) * 1000);
    if (first == platform::kWaitFailed) {
        const int error = errno;
        if (error != EINTR)
            log_printf(3, 1, "", "InovonicsVectoredWait_or_ReceiverDevicePresent error=%d '%s'",
                       error, std::strerror(error));
        return true;
    }
    if (first < 0) return true;
    wtc_set_vectored_flag();
    for (int i = 0; i < count; ++i) {
        // The first ready port is known; the others are looked at once more.
        if (i != first && platform::wait_any(&items[i], 1, 0) != 0) continue;
        int avail = 0;
        if (::ioctl(items[i].handle, FIONREAD, &avail) != 0) avail = 0;
        if (banner_config.banner_debug > 0)
            log_printf(3, 1, "", "InovonicsVectoredWait() for device=%s fd=%d avail=%d timeout=%d",
                       devices[i]->device_id, items[i].handle, avail, seconds);
        if (avail == 0) reset_silent_port(devices[i], items[i].handle);
    }
    return true;
}
