// Text-mode records of the server link.
//
// The writer puts the keys in one fixed order; the reader reads them in that
// same order, each one at the place where the writer put it. A key is never
// searched for in the whole text: the text of a quoted value (an alert text
// holding " dsy_ntp=" or " return=") can then never be taken for a key.
//
// Values are not escaped, so the closing quote of a text value is found by
// what follows it: a quote within the field's width followed by the key the
// writer puts next. A value can hold such a quote itself (a data text holding
// '" dwc_dial_prefix="'); when the width leaves more than one, a quote counts
// only when the rest of the message can be read from it, every value within
// its width and in front of its next key, and the first such quote wins. Two
// readings that both fit are the same bytes on the wire; the first one is
// what the plain reader of the protocol (the first quote followed by a
// blank) would take.
//
// The trailing " return=" and " db_currency=" must be the message's last
// words; a message cut before them is refused rather than read from inside
// a value.
//
// Divisions:
//   the keys of the work-queue, system-parameter, hardware and head records,
//     and the writing of one key=value;
//   the record plans: a record's keys written with their widths known when the
//     code is built;
//   reading: the reader that finds each closing quote, its cursor, and the
//     keys read by plan or one by one;
//   the result words " return=" and " db_currency=" read from the end of a
//     reply (tio_text_result);
//   the writer of a whole message, and the writer's check for a quote that a
//     reader could take for the end of a value;
//   the entry points: formatting and parsing a message into given or global
//     records, and committing what was parsed;
//   one field set by its key name (the operator's commands), and the list of a
//     table's field names.
#include "database/link/text_record.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/link/request.h"
#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/records/wtc_record.h"
#include "foundation/log.h"
#include "foundation/strings.h"

char tio_server_node_name[50] = "";
int tio_video_allow = 0;

namespace {

enum class Kind : unsigned char { i32, u8, s8, text };
enum class Finish : unsigned char { as_received, right, pad };

struct Key {
    std::string_view name;  // " name=", its length known at compile time
    unsigned short offset;
    unsigned short width;
    Kind kind;
    Finish finish;
    bool drop_leading;  // the writer drops leading blanks
};

constexpr Key I(const char* n, unsigned short o) {
    return {n, o, 4, Kind::i32, Finish::as_received, false};
}
constexpr Key B(const char* n, unsigned short o) {
    return {n, o, 1, Kind::u8, Finish::as_received, false};
}
constexpr Key SB(const char* n, unsigned short o) {
    return {n, o, 1, Kind::s8, Finish::as_received, false};
}
constexpr Key T(const char* n, unsigned short o, unsigned short w, Finish f, bool drop = false) {
    return {n, o, w, Kind::text, f, drop};
}
constexpr Finish AS = Finish::as_received, RJ = Finish::right, PD = Finish::pad;

constexpr Key kWtcKeys[] = {
    I(" dwc_flag=", 140),
    I(" dwc_pid_or_pin=", 144),
    B(" dwc_undo_flag=", 148),
    B(" dwc_expect_return=", 149),
    B(" dwc_operation=", 150),
    B(" dwc_message_type=", 164),
    B(" dwc_sound_with_message=", 165),
    B(" dwc_comm_port=", 168),
    B(" dwc_zone=", 170),
    B(" dwc_fullscreen=", 171),
    B(" dwc_all_devices=", 172),
    I(" dwc_baudrate=", 184),
    I(" dwc_return_pid=", 188),
    I(" dwc_return_windows_pid=", 192),
    B(" dwc_virtual_screen=", 173),
    I(" dwc_stream_number=", 152),
    I(" dwc_record_num=", 156),
    I(" dwc_parent_recno=", 160),
    I(" dwc_hard_recno=", 176),
    I(" dwc_bann_recno=", 180),
    T(" res_id=", 0, 4, AS),
    T(" dwc_pid=", 18, 11, RJ, true),
    T(" dwc_windows_pid=", 7, 11, RJ, true),
    T(" dwc_msg_source=", 29, 3, AS),
    T(" dwc_msg_destin=", 4, 3, AS),
    T(" dwc_rec_type=", 32, 3, AS),
    T(" dwc_dtsec=", 35, 12, RJ, true),
    T(" dwc_node_name=", 47, 16, PD, true),
    T(" dwc_return_node=", 63, 16, PD, true),
    T(" dwc_priority=", 79, 4, PD),
    T(" dwc_data=", 83, 31, PD),
    T(" dwc_dial_prefix=", 200, 30, AS),
    T(" dwc_guon_table=", 114, 12, PD),
    T(" dwc_updated=", 126, 12, RJ),
    T(" dwc_sequence=", 230, 31, AS),
    T(" dwc_from_pin=", 321, 11, PD),
    T(" dwc_dial_token=", 196, 4, RJ),
    T(" dwc_msg_buffer=", 332, 6000, AS),
};

constexpr Key kSyspaKeys[] = {
    T(" res_id=", 0, 4, AS),
    T(" dsy_node_name=", 4, 16, PD),
    T(" dsy_ccu_name=", 652, 31, PD),
    T(" dsy_vantrel_font=", 692, 32, AS),
    T(" dsy_tgmon_stop_password=", 736, 11, PD),
    T(" dsy_ntp=", 864, 60, AS),
    T(" dsy_backup_deviceid=", 968, 31, PD),
    B(" dsy_restrict_quenat=", 102),
    B(" dsy_vantrel_central_control=", 684),
    B(" dsy_vantrel_font_size=", 688),
    B(" dsy_vantrel_scroll_or_static=", 689),
    B(" dsy_vantrel_speed=", 690),
    B(" dsy_vantrel_bold=", 685),
    B(" dsy_vantrel_lockout=", 691),
    I(" dsy_vantrel_bgcolor=", 724),
    I(" dsy_vantrel_fgcolor=", 728),
    B(" dsy_external_tone1=", 96),
    B(" dsy_external_tone2=", 97),
    B(" dsy_external_tone3=", 98),
    B(" dsy_external_tone4=", 99),
    B(" dsy_temperature_warning=", 958),
};

constexpr Key kHardKeys[] = {
    T(" res_id=", 0, 4, AS),
    T(" dhc_node_name=", 34, 16, PD),
    T(" dhc_comm_port=", 4, 3, AS),
    T(" dhc_atch_dev_adr=", 7, 4, AS),
    T(" dhc_pager_id=", 22, 12, PD),
    T(" dhc_pager_ext=", 662, 5, AS),
    T(" dhc_pager_name=", 11, 11, PD),
    T(" dhc_pager_phone=", 651, 11, PD),
    T(" dhc_dtsec=", 50, 12, RJ, true),
    T(" dhc_device_type=", 75, 11, PD),
    T(" dhc_device_owner=", 86, 11, PD),
    T(" dhc_msg_name_default=", 587, 31, PD),
    T(" dhc_directory=", 618, 31, PD),
    T(" dhc_epage=", 159, 60, PD),
    T(" dhc_terminal_server_port=", 678, 6, AS),
    T(" dhc_terminal_server_ip=", 704, 16, PD),
    T(" dhc_transmitter=", 736, 31, PD),
    T(" dhc_deviceid=", 767, 31, PD),
    T(" dhc_site=", 820, 16, PD),
    T(" dhc_multicast_ip=", 296, 16, AS),
    I(" dhc_lumicaster_volume_mic=", 856),
    I(" dhc_lumicaster_volume_mixer=", 848),
    I(" dhc_lumicaster_volume_normal=", 836),
    I(" dhc_lumicaster_volume_pa_adjust=", 840),
    B(" dhc_lumicaster_input=", 817),
    B(" dhc_lumicaster_model=", 818),
    B(" dhc_lumicaster_source=", 819),
    B(" dhc_update_mode=", 847),
    B(" dhc_timezone=", 230),
    I(" dhc_baudrate=", 668),
    I(" dhc_char_limit=", 684),
    I(" dhc_min_priority=", 672),
    SB(" dhc_sound_allow=", 676),
    SB(" dhc_winclient=", 677),
    B(" dhc_verify=", 720),
    B(" dhc_clock_format=", 721),
    B(" dhc_decommissioned=", 722),
    I(" dhc_xml_type=", 860),
};

// The request head in front of every message's record keys (the numbers
// of the request, not fields of a record).
constexpr Key kHeadKeys[] = {
    I(" kdatabase=", 0), I(" kcommand=", 0), I(" kreplay_index=", 0),
    I(" kkey=", 0),      I(" krecord=", 0),
};

static_assert(offsetof(_wtc, dwc_msg_buffer) == 332 && sizeof(_wtc) == 6332);
static_assert(sizeof(_syspa) == 2392);
static_assert(sizeof(_hard) == 864);

constexpr int kKeyBufferSize = 6000;
constexpr const char* kVideoAllow = " dhc_video_allow=";

bool is_rec_type(const unsigned char* wtc, const char* code) {
    return wtc && std::memcmp(wtc + 32, code, 3) == 0;
}

// Key names are 6 to 33 bytes. They are copied and compared eight bytes at a
// time (the last eight overlapping the one before), without a library call
// for each of the hundred-odd per message.
[[gnu::always_inline]] inline uint64_t word_at(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

[[gnu::always_inline]] inline char* put_name(char* p, std::string_view name) {
    const size_t n = name.size();
    if (n < 8) {
        std::memcpy(p, name.data(), n);
        return p + n;
    }
    for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(p + i, name.data() + i, 8);
    std::memcpy(p + n - 8, name.data() + n - 8, 8);
    return p + n;
}

// Inlined, so that a constant name becomes compares with constant words.
[[gnu::always_inline]] inline bool same_name(const char* at, std::string_view name) {
    const size_t n = name.size();
    if (n < 8) return std::memcmp(at, name.data(), n) == 0;
    for (size_t i = 0; i + 8 < n; i += 8)
        if (word_at(at + i) != word_at(name.data() + i)) return false;
    return word_at(at + n - 8) == word_at(name.data() + n - 8);
}

// Writes a key and a decimal number at p ("%s%ld" without printf's cost: a
// message holds some sixty of these); the end of what was written.
[[gnu::always_inline]] inline char* put_number(char* p, std::string_view name, long v) {
    p = put_name(p, name);
    if (static_cast<unsigned long>(v) < 10) {
        *p = char('0' + v);
        return p + 1;
    }
    return std::to_chars(p, p + 24, v).ptr;
}

// The text of a key's value as the writer sends it: at most width - 1
// characters (leading blanks dropped where the key says so), and a text
// longer than a key may carry (kKeyBufferSize with its key and quotes) cut
// so that its closing quote stays.
std::string_view text_value(const Key& k, const unsigned char* record) {
    const char* text = reinterpret_cast<const char*>(record + k.offset);
    std::string_view value(text, strnlen(text, size_t(k.width) - 1));
    if (k.drop_leading) value = trimmed_start_view(value);
    const size_t room = kKeyBufferSize - 1 - k.name.size() - 2;
    return value.substr(0, room);
}

// Writes one key=value at p; the end of what was written.
char* put_key(char* p, const Key& k, const unsigned char* record) {
    const unsigned char* field = record + k.offset;
    switch (k.kind) {
        case Kind::i32: {
            int32_t v;
            std::memcpy(&v, field, 4);
            return put_number(p, k.name, v);
        }
        case Kind::u8:
            return put_number(p, k.name, field[0]);
        case Kind::s8:
            return put_number(p, k.name, static_cast<signed char>(field[0]));
        case Kind::text:
            break;
    }
    const std::string_view text = text_value(k, record);
    p = put_name(p, k.name);
    *p++ = '"';
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    *p++ = '"';
    return p;
}

// The most a record's keys can take: every number at its longest, every
// text at the most the writer sends.
template <size_t N>
constexpr size_t keys_size_max(const Key (&keys)[N]) {
    size_t n = 0;
    for (const Key& k : keys) {
        const size_t room = kKeyBufferSize - 1 - k.name.size() - 2;
        n += k.name.size() + (k.kind == Kind::text ? std::min(size_t(k.width) - 1, room) + 2 : 11);
    }
    return n;
}
constexpr size_t kKeysTextMax =
    std::max({keys_size_max(kWtcKeys), keys_size_max(kSyspaKeys), keys_size_max(kHardKeys)});

// ---- the record plans ----
//
// A message carries some hundred keys, and every one of them is a constant:
// its name, its place and width in the record, its kind and the key the
// writer puts after it. The plans below unroll each record's key table at
// compile time, so writing a key is a store of a constant name and its value,
// and reading one a compare with a constant name and a look for its closing
// quote only among the quotes of its own width. They give the same bytes and
// the same records as put_key and the reader's general steps, which they
// fall back on for anything but what the writer makes (tested side by side).

// Bytes a plan may read or write past a field or a key in one go (two
// 16-byte loads or stores): only where the record or buffer has that room.
constexpr size_t kWide = 32;

// The first zero byte among the first n (n < kWide) of p, or n: strnlen for
// a short field, reading kWide bytes (the caller knows they are there); and
// in leading, how many blanks open those len bytes.
inline size_t short_length(const char* p, size_t n, size_t* leading) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const uint32_t zeros = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) |
                           (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) << 16);
    const uint64_t blanks = uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, blank)))) |
                            (uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, blank)))) << 16);
    const size_t len = size_t(__builtin_ctz(zeros | (1u << n)));
    *leading = std::min(len, size_t(__builtin_ctzll(~blanks)));
    return len;
#else
    const size_t len = strnlen(p, n);
    size_t lead = 0;
    while (lead < len && p[lead] == ' ') ++lead;
    *leading = lead;
    return len;
#endif
}

// Copies kWide bytes (the caller knows both ends have them).
inline void copy_wide(char* to, const char* from) {
    std::memcpy(to, from, kWide);
}

// Key I of a record's table written at p; Size is the record's size.
template <const auto& Keys, size_t I, size_t Size>
[[gnu::always_inline]] inline char* plan_put_key(char* p, const unsigned char* record) {
    constexpr Key k = Keys[I];
    const unsigned char* field = record + k.offset;
    if constexpr (k.kind != Kind::text) {
        long v;
        if constexpr (k.kind == Kind::i32) {
            int32_t x;
            std::memcpy(&x, field, 4);
            v = x;
        } else if constexpr (k.kind == Kind::u8) {
            v = field[0];
        } else {
            v = static_cast<signed char>(field[0]);
        }
        return put_number(p, k.name, v);
    } else {
        constexpr bool short_field = k.width <= kWide && k.offset + kWide <= Size;
        if constexpr (!short_field) return put_key(p, k, record);
        const char* text = reinterpret_cast<const char*>(field);
        size_t leading;
        size_t len = short_length(text, size_t(k.width) - 1, &leading);
        if constexpr (k.drop_leading) text += leading, len -= leading;
        std::memcpy(p, k.name.data(), k.name.size());
        p += k.name.size();
        *p++ = '"';
        // kWide bytes from the field's start are inside the record; only
        // len of them count.
        if (text == reinterpret_cast<const char*>(field))
            copy_wide(p, text);
        else
            std::memcpy(p, text, len);
        p += len;
        *p++ = '"';
        return p;
    }
}

template <const auto& Keys, size_t Size, size_t... I>
inline char* plan_put_keys(char* p, const unsigned char* record, std::index_sequence<I...>) {
    ((p = plan_put_key<Keys, I, Size>(p, record)), ...);
    return p;
}

// Appends a record's keys within the message bound: whatever would pass the
// bound is cut off (the same as cutting key by key: a key that passes it is
// cut and no key follows). Written into a buffer of the record's largest
// size first (some 6 KB, on the stack), then appended at once. plan: the
// record's plan, else key by key (the reference the plan is tested against).
// Answers the quotes the keys' own syntax put there (two per text), or -1
// when the bound cut the keys.
template <const auto& Keys, size_t Size>
long append_keys(std::string& out, size_t limit, const unsigned char* record, bool plan) {
    char keys_text[kKeysTextMax + kWide];
    char* p = keys_text;
    if (plan) {
        constexpr size_t n = std::size(Keys);
        p = plan_put_keys<Keys, Size>(p, record, std::make_index_sequence<n>{});
    } else {
        for (const Key& k : Keys) p = put_key(p, k, record);
    }
    const size_t room = limit > out.size() ? limit - out.size() : 0;
    const size_t written = size_t(p - keys_text);
    out.append(keys_text, std::min(written, room));
    constexpr long kQuotes = [] {
        long n = 0;
        for (const Key& k : Keys) n += k.kind == Kind::text ? 2 : 0;
        return n;
    }();
    return written <= room ? kQuotes : -1;
}

// ---- reading ----

bool is_known_key(std::string_view name) {
    for (const Key& k : kWtcKeys)
        if (name == k.name) return true;
    for (const Key& k : kSyspaKeys)
        if (name == k.name) return true;
    for (const Key& k : kHardKeys)
        if (name == k.name) return true;
    for (const Key& k : kHeadKeys)
        if (name == k.name) return true;
    return false;
}

// The three records a message can carry, and which record follows the last
// key of a work-queue record.
enum class Seg : unsigned char { wtc, syspa, hard };
enum class Follow : unsigned char { none, syspa, hard };

std::span<const Key> keys_of(Seg seg) {
    switch (seg) {
        case Seg::syspa:
            return kSyspaKeys;
        case Seg::hard:
            return kHardKeys;
        case Seg::wtc:
            break;
    }
    return kWtcKeys;
}

// A key name with zeros behind it to 48 bytes, compared sixteen bytes at a
// time (names are 6 to 33 bytes).
struct PaddedName {
    char bytes[48];
    size_t size;
};

template <const auto& Keys, size_t I>
inline constexpr PaddedName kPadded = [] {
    PaddedName n{};
    n.size = Keys[I].name.size();
    for (size_t i = 0; i < n.size; ++i) n.bytes[i] = Keys[I].name[i];
    return n;
}();

class Reader {
  public:
    Reader(const char* text, int length) : t_(text, size_t(length)) {}

    size_t position() const { return pos_; }
    void move_to(size_t p) { pos_ = p; }
    const char* data() const { return t_.data(); }
    size_t size() const { return t_.size(); }

    // Finds the key at the reading position. Unknown pairs there are skipped
    // (" dhc_video_allow=" is noted on the way); a known key other than the
    // one asked for means the key is absent. On success the position is just
    // behind the key's '='.
    [[gnu::always_inline]] bool at_key(std::string_view key) {
        // Where the writer put it: the common case, inline.
        if (key_at(pos_, key)) {
            pos_ += key.size();
            return true;
        }
        return seek_key(key);
    }

    // at_key past unknown pairs in front of the key.
    bool seek_key(std::string_view key) {
        for (;;) {
            if (key_at(pos_, key)) {
                pos_ += key.size();
                return true;
            }
            const std::string_view name = name_at(pos_);
            if (name.empty() || known_at(pos_, name)) return false;
            const size_t value_at = pos_ + name.size();
            size_t end = value_at;
            if (end < t_.size() && t_[end] == '"') {
                const size_t close = t_.find("\" ", end + 1);
                end = close == std::string_view::npos ? t_.size() : close + 1;
            } else {
                while (end < t_.size() && t_[end] != ' ') ++end;
            }
            if (name == kVideoAllow) {
                video_allow_seen = true;
                video_allow = std::atol(std::string(t_.substr(value_at, end - value_at)).c_str());
            }
            pos_ = end;
        }
    }

    long number() {
        // What the writer puts there, "-?digits" up to a blank or the end,
        // read in one pass; anything else as atol reads it.
        const size_t size = t_.size();
        const bool negative = pos_ < size && t_[pos_] == '-';
        const size_t digits = negative ? pos_ + 1 : pos_;
        size_t end = digits;
        unsigned long v = 0;  // wraps harmlessly past 18 digits (atol reads those)
        while (end < size && unsigned(t_[end] - '0') < 10) v = v * 10 + unsigned(t_[end++] - '0');
        if (end > digits && end - digits <= 18 && (end == size || t_[end] == ' ')) {
            pos_ = end;
            return negative ? -long(v) : long(v);
        }
        while (end < size && t_[end] != ' ') ++end;
        const std::string_view value = t_.substr(pos_, end - pos_);
        pos_ = end;
        return std::atol(std::string(value).c_str());
    }

    // A value quoted or bare: the value of keys[i] of the record seg, with
    // after the record whose keys follow seg's last key (none: the value is
    // the last of the message). Copies at most out_size - 1.
    void text(Seg seg, size_t i, Follow after, size_t width, char* out, size_t out_size) {
        size_t start = pos_, end;
        if (pos_ < t_.size() && t_[pos_] == '"') {
            start = pos_ + 1;
            end = closing_quote(start, seg, i, after, width);
            pos_ = end < t_.size() ? end + 1 : end;
        } else {
            end = pos_;
            while (end < t_.size() && t_[end] != ' ') ++end;
            pos_ = end;
        }
        size_t len = end - start;
        if (len > out_size - 1) len = out_size - 1;
        std::memcpy(out, t_.data() + start, len);
        out[len] = '\0';
    }

    bool video_allow_seen = false;
    long video_allow = 0;

  private:
    // Whether the name at p is a known key. A request that leaves keys out
    // has every absent key look at the same next name: it is looked up in
    // the key tables once, not once per absent key.
    bool known_at(size_t p, std::string_view name) {
        if (p != known_checked_at_) {
            known_checked_at_ = p;
            known_ = is_known_key(name);
        }
        return known_;
    }

    // " name=" at p, or empty.
    std::string_view name_at(size_t p) const {
        if (p >= t_.size() || t_[p] != ' ') return {};
        size_t q = p + 1;
        while (q < t_.size() && t_[q] != '=' && t_[q] != ' ' && t_[q] != '"') ++q;
        if (q >= t_.size() || t_[q] != '=' || q == p + 1) return {};
        return t_.substr(p, q - p + 1);
    }

    // The first quote in [from, end), or end.
    size_t quote_in(size_t from, size_t end) const {
        if (from >= end) return end;
        const void* q = std::memchr(t_.data() + from, '"', end - from);
        return q ? size_t(static_cast<const char*>(q) - t_.data()) : end;
    }

    [[gnu::always_inline]] bool key_at(size_t p, std::string_view name) const {
        return p <= t_.size() && t_.size() - p >= name.size() && same_name(t_.data() + p, name);
    }

    size_t closing_quote(size_t start, Seg seg, size_t i, Follow after, size_t width) {
        const std::span<const Key> keys = keys_of(seg);
        Seg next_seg = seg;
        size_t next_index = i + 1;
        if (next_index >= keys.size()) {
            if (after == Follow::none) {
                // The last value: it runs to the last quote of the keys' part.
                const size_t q = t_.rfind('"');
                return q == std::string_view::npos || q < start ? t_.size() : q;
            }
            next_seg = after == Follow::syspa ? Seg::syspa : Seg::hard;
            next_index = 0;
        }
        const std::string_view next_key = keys_of(next_seg)[next_index].name;
        // The quotes within the field's width followed by the next key: the
        // writer never puts more than width - 1 characters in a value.
        const size_t window_end = std::min(t_.size(), start + width);
        auto candidate = [&](size_t q) { return t_[q] == '"' && key_at(q + 1, next_key); };
        size_t first = std::string_view::npos, last = first, count = 0;
        for (size_t q = quote_in(start, window_end); q < window_end;
             q = quote_in(q + 1, window_end))
            if (key_at(q + 1, next_key)) {
                if (count++ == 0) first = q;
                last = q;
            }
        if (count == 1) return first;
        if (count > 1) {
            for (size_t q = first; q <= last; ++q)
                if (candidate(q) && rest_fits(next_seg, next_index, q + 1)) return q;
            return last;
        }
        // A longer value than the writer makes: the first quote before the next key.
        for (size_t q = t_.find('"', start); q != std::string_view::npos; q = t_.find('"', q + 1))
            if (key_at(q + 1, next_key)) return q;
        // Another writer left the next key out: the quote followed by a blank.
        const size_t q = t_.find("\" ", start);
        return q == std::string_view::npos ? t_.size() : q;
    }

    // The message ends at p, or only pairs this reader does not know follow.
    bool ends_at(size_t p) const {
        if (p >= t_.size()) return true;
        const std::string_view name = name_at(p);
        return !name.empty() && !is_known_key(name);
    }

    // Whether the message from p on reads as the keys of seg from index i on
    // (and the records that may follow a work-queue record), every value
    // within its width and followed at once by its next key.
    bool rest_fits(Seg seg, size_t i, size_t p) {
        const std::span<const Key> keys = keys_of(seg);
        if (i >= keys.size()) {
            if (seg != Seg::wtc) return ends_at(p);
            return ends_at(p) || rest_fits(Seg::syspa, 0, p) || rest_fits(Seg::hard, 0, p);
        }
        const uint64_t memo_key = (uint64_t(seg) << 56) | (uint64_t(i) << 40) | uint64_t(p);
        if (const auto it = fits_.find(memo_key); it != fits_.end()) return it->second;
        bool fits = false;
        const Key& k = keys[i];
        if (key_at(p, k.name)) {
            const size_t v = p + k.name.size();
            if (k.kind != Kind::text) {
                size_t e = v < t_.size() && t_[v] == '-' ? v + 1 : v;
                const size_t digits = e;
                while (e < t_.size() && t_[e] >= '0' && t_[e] <= '9') ++e;
                fits = e > digits && rest_fits(seg, i + 1, e);
            } else if (v < t_.size() && t_[v] == '"') {
                const size_t window_end = std::min(t_.size(), v + 1 + k.width);
                for (size_t q = v + 1; q < window_end && !fits; ++q)
                    fits = t_[q] == '"' && rest_fits(seg, i + 1, q + 1);
            }
        }
        fits_.emplace(memo_key, fits);
        return fits;
    }

    std::string_view t_;
    size_t known_checked_at_ = std::string_view::npos;
    bool known_ = false;
    size_t pos_ = 0;
    std::unordered_map<uint64_t, bool> fits_;  // rest_fits, by record, key and position
};

// The reading position of a plan, kept in locals (the message, its size,
// the position) while the plan runs: record fields are written through char
// pointers, which could otherwise alias the reader's own members and make
// every step load them again. Each step goes to the reader for what the plan
// does not know, at the same position, and takes up the position it leaves.
struct Cursor {
    const char* t;
    size_t size;
    size_t pos;
    Reader& reader;

    template <typename Step>
    [[gnu::always_inline]] auto general(Step step) {
        reader.move_to(pos);
        const auto result = step(reader);
        pos = reader.position();
        return result;
    }

    // Reader::key_at for a padded name: where 48 bytes are readable at p,
    // sixteen bytes at a time.
    [[gnu::always_inline]] bool key_at(size_t p, const PaddedName& name) const {
#if defined(__SSE2__)
        if (p <= size && size - p >= sizeof name.bytes) {
            auto same = [&](size_t at) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + at));
                const __m128i b =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.bytes + at));
                return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << at;
            };
            uint64_t equal = same(0);
            if (name.size > 16) equal |= same(16);
            if (name.size > 32) equal |= same(32);
            const uint64_t want = (uint64_t(1) << name.size) - 1;
            return (equal & want) == want;
        }
#endif
        return p <= size && size - p >= name.size && same_name(t + p, {name.bytes, name.size});
    }

    // Reader::at_key for a padded name.
    [[gnu::always_inline]] bool at_key(const PaddedName& key) {
        if (key_at(pos, key)) {
            pos += key.size;
            return true;
        }
        return general([&](Reader& r) { return r.seek_key({key.bytes, key.size}); });
    }

    // Reader::number for a number as the writer makes it, "-?digits" (at
    // most 18) followed by a blank; anything else (or near the end) by it.
    [[gnu::always_inline]] long number() {
        const char* p = t + pos;
        if (size - pos >= 24) {
            if (unsigned(p[0] - '0') < 10 && p[1] == ' ') {
                ++pos;
                return p[0] - '0';
            }
            const bool negative = *p == '-';
            const char* d = p + negative;
            unsigned long v = 0;
            const char* e = d;
            while (e - d < 19 && unsigned(*e - '0') < 10) v = v * 10 + unsigned(*e++ - '0');
            if (e > d && e - d <= 18 && *e == ' ') {
                pos = size_t(e - t);
                return negative ? -long(v) : long(v);
            }
        }
        return general([](Reader& r) { return r.number(); });
    }

    // The closing quote of a value opening at start (behind its quote) when
    // the window of width bytes holds exactly one quote followed by next_key
    // (the writer's key after this one): what Reader::closing_quote would
    // find. npos when that must decide (no such quote or more than one), or
    // when the value holds a zero byte (the finishing steps read the field as
    // a C string). window holds the message's bytes from start on, 64 of
    // them readable (zeros past the end).
    [[gnu::always_inline]] size_t only_closing_quote(const char* window, size_t start, size_t width,
                                                     const PaddedName& next_key) const {
#if defined(__SSE2__)
        if (width > 64) return std::string_view::npos;
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i zero = _mm_setzero_si128();
        const __m128i blank = _mm_set1_epi8(' ');
        uint64_t quotes = 0, zeros = 0, blanks = 0;
        for (size_t c = 0; c < 64; c += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + c));
            quotes |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << c;
            zeros |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << c;
            blanks |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)))) << c;
            if (c + 16 > width) break;
        }
        if (width < 64) quotes &= (uint64_t(1) << width) - 1;
        // A key opens with a blank: only quotes with a blank behind them (the
        // last quote of a full 64-byte window is looked at whatever follows).
        quotes &= (blanks >> 1) | (uint64_t(1) << 63);
        size_t found = std::string_view::npos;
        for (; quotes; quotes &= quotes - 1) {
            const size_t q = start + size_t(__builtin_ctzll(quotes));
            if (!key_at(q + 1, next_key)) continue;
            if (found != std::string_view::npos) return std::string_view::npos;
            found = q;
        }
        if (found != std::string_view::npos && (zeros & ((uint64_t(1) << (found - start)) - 1)))
            return std::string_view::npos;
        return found;
#else
        (void)window, (void)start, (void)width, (void)next_key;
        return std::string_view::npos;
#endif
    }
};

// What follows the last key of a record: the work-queue record's command
// code, read before its texts, decides whether a record follows.
Follow after_wtc(const unsigned char* wtc) {
    if (is_rec_type(wtc, "pS")) return Follow::syspa;
    if (is_rec_type(wtc, "HS")) return Follow::hard;
    return Follow::none;
}

// A text value as the record keeps it: right-justified or blank-padded to
// the field's width, as the key says.
void finish_text(const Key& k, char* out) {
    if (k.finish == Finish::right)
        string_right_justify(out, out, k.width);
    else if (k.finish == Finish::pad)
        string_pad_blanks(out, k.width);
}

// A text field of last + 1 bytes finished as finish_text finishes a value
// of len bytes (len <= last) without a zero byte, the value copied from the
// message: as received, the value and its zero with the bytes behind them
// kept; padded, blanks up to the last byte; right-justified, trailing blanks
// dropped and the value moved against the last byte.
template <Finish F>
inline void finish_plain(char* out, const char* value, size_t len, size_t last) {
    if constexpr (F == Finish::right) {
        len = trimmed_end_view({value, len}).size();
        std::memset(out, ' ', last - len);
        std::memcpy(out + (last - len), value, len);
        out[last] = '\0';
    } else {
        std::memcpy(out, value, len);
        out[len] = '\0';
        if constexpr (F == Finish::pad) {
            std::memset(out + len, ' ', last - len);
            out[last] = '\0';
        }
    }
}

// A short text field (width <= kWide, with kWide bytes of record from out)
// finished as finish_plain finishes it, the field built in vector registers
// and stored at once. value has 64 readable bytes, and before bytes of
// message in front of it.
template <Finish F>
[[gnu::always_inline]] inline void finish_wide(char* out, const char* value, size_t len,
                                               size_t before, size_t last) {
#if defined(__SSE2__)
    const __m128i index0 = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i index1 = _mm_add_epi8(index0, _mm_set1_epi8(16));
    const __m128i blanks = _mm_set1_epi8(' ');
    auto pick = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    char built[kWide];
    if constexpr (F == Finish::right) {
        len = trimmed_end_view({value, len}).size();
        const size_t shift = last - len;
        if (before < shift) return finish_plain<F>(out, value, len, last);
        // Byte i of the field is value[i - shift] from shift on.
        const char* from = value - shift;
        const __m128i n = _mm_set1_epi8(char(shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(built),
                         pick(_mm_cmplt_epi8(index0, n), blanks, load(from)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(built + 16),
                         pick(_mm_cmplt_epi8(index1, n), blanks, load(from + 16)));
        built[last] = '\0';
        std::memcpy(out, built, last + 1);
    } else {
        const __m128i n = _mm_set1_epi8(char(len));
        const __m128i tail0 = F == Finish::pad ? blanks : load(out);
        const __m128i tail1 = F == Finish::pad ? blanks : load(out + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(built),
                         pick(_mm_cmplt_epi8(index0, n), load(value), tail0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(built + 16),
                         pick(_mm_cmplt_epi8(index1, n), load(value + 16), tail1));
        built[F == Finish::pad ? last : len] = '\0';
        std::memcpy(out, built, last + 1);
    }
#else
    (void)before;
    finish_plain<F>(out, value, len, last);
#endif
}

// Key I of a record's table read through the plan: the writer's next key
// known at compile time, a text that the writer made (quoted, one closing
// quote in its width, no zero byte) finished at once; anything else by the
// general steps, from where the plan stands.
template <Seg S, const auto& Keys, size_t I, size_t Size>
[[gnu::always_inline]] inline void plan_read_key(Cursor& c, unsigned char* record) {
    constexpr Key k = Keys[I];
    unsigned char* field = record + k.offset;
    const bool found = c.at_key(kPadded<Keys, I>);
    if constexpr (k.kind != Kind::text) {
        const long v = found ? c.number() : 0;
        if constexpr (k.kind == Kind::i32) {
            const int32_t x = int32_t(v);
            std::memcpy(field, &x, 4);
        } else {
            field[0] = static_cast<unsigned char>(v & 0xFF);
        }
    } else {
        char* out = reinterpret_cast<char*>(field);
        if (!found) {
            out[0] = '\0';
            finish_text(k, out);
            return;
        }
        if constexpr (I + 1 < std::size(Keys)) {
            if (c.pos < c.size && c.t[c.pos] == '"') {
                const size_t start = c.pos + 1;
                // 64 bytes from the value's start: from the message, or near
                // its end from a copy with zeros behind.
                const char* value = c.t + start;
                size_t before = start;
                char tail[64];
                if (c.size - start < sizeof tail) {
                    std::memset(tail, 0, sizeof tail);
                    std::memcpy(tail, value, c.size - start);
                    value = tail;
                    before = 0;
                }
                const size_t q = c.only_closing_quote(value, start, k.width, kPadded<Keys, I + 1>);
                if (q != std::string_view::npos) {
                    // Inside the window: at most width - 1 bytes.
                    const size_t len = q - start;
                    c.pos = q + 1;
                    constexpr size_t last = size_t(k.width) - 1;
                    if constexpr (k.width <= kWide && k.offset + kWide <= Size) {
                        finish_wide<k.finish>(out, value, len, before, last);
                        return;
                    }
                    finish_plain<k.finish>(out, value, len, last);
                    return;
                }
            }
        }
        const Follow after =
            S == Seg::wtc && I + 1 == std::size(Keys) ? after_wtc(record) : Follow::none;
        c.general([&](Reader& r) {
            r.text(S, I, after, k.width, out, k.width);
            return 0;
        });
        finish_text(k, out);
    }
}

template <Seg S, const auto& Keys, size_t Size, size_t... I>
void plan_read_keys(Reader& r, unsigned char* record, std::index_sequence<I...>) {
    Cursor c{r.data(), r.size(), r.position(), r};
    (plan_read_key<S, Keys, I, Size>(c, record), ...);
    r.move_to(c.pos);
}

template <Seg S, const auto& Keys, size_t Size>
void plan_read(Reader& r, unsigned char* record) {
    plan_read_keys<S, Keys, Size>(r, record, std::make_index_sequence<std::size(Keys)>{});
}

void general_read_keys(Reader& r, Seg seg, unsigned char* record);

// A record's keys by its plan, or key by key (the reference the plans are
// tested against).
void read_keys(Reader& r, Seg seg, unsigned char* record, bool plan) {
    if (plan) {
        switch (seg) {
            case Seg::wtc:
                return plan_read<Seg::wtc, kWtcKeys, sizeof(_wtc)>(r, record);
            case Seg::syspa:
                return plan_read<Seg::syspa, kSyspaKeys, sizeof(_syspa)>(r, record);
            case Seg::hard:
                return plan_read<Seg::hard, kHardKeys, sizeof(_hard)>(r, record);
        }
    }
    general_read_keys(r, seg, record);
}

void general_read_keys(Reader& r, Seg seg, unsigned char* record) {
    const std::span<const Key> keys = keys_of(seg);
    for (size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        unsigned char* field = record + k.offset;
        const bool found = r.at_key(k.name);
        if (k.kind != Kind::text) {
            const long v = found ? r.number() : 0;
            if (k.kind == Kind::i32) {
                const int32_t x = int32_t(v);
                std::memcpy(field, &x, 4);
            } else {
                field[0] = static_cast<unsigned char>(v & 0xFF);
            }
            continue;
        }
        char* out = reinterpret_cast<char*>(field);
        if (found) {
            // Only the last key's closing quote depends on what follows the record.
            const Follow after =
                seg == Seg::wtc && i + 1 == keys.size() ? after_wtc(record) : Follow::none;
            r.text(seg, i, after, k.width, out, k.width);
        } else {
            out[0] = '\0';
        }
        finish_text(k, out);
    }
}

}  // namespace

namespace {

// Reads "-?digits" that ends at end (exclusive), backwards; the position of
// its first character, or npos when there is no number there.
size_t number_ending_at(std::string_view t, size_t end, long* value) {
    size_t p = end;
    while (p > 0 && t[p - 1] >= '0' && t[p - 1] <= '9') --p;
    if (p == end || end - p > 18) return std::string_view::npos;
    long v = 0;
    for (size_t i = p; i < end; ++i) v = v * 10 + (t[i] - '0');
    if (p > 0 && t[p - 1] == '-') --p, v = -v;
    *value = v;
    return p;
}

// Whether the text just in front of end is word; then end moves in front of it.
[[gnu::always_inline]] inline bool ends_with_at(std::string_view t, size_t& end,
                                                std::string_view word) {
    if (end < word.size() || !same_name(t.data() + end - word.size(), word)) return false;
    end -= word.size();
    return true;
}

}  // namespace

int tio_text_result(const char* text, int length, long* result, long* currency) {
    const std::string_view t(text ? text : "", text ? size_t(length) : 0);
    // The writer ends every message with " return=%ld " and " db_currency=%ld ".
    long r = 0, c = 0;
    size_t end = t.size();
    bool ok = ends_with_at(t, end, " ");
    if (ok) end = number_ending_at(t, end, &c);
    ok = ok && end != std::string_view::npos && ends_with_at(t, end, " db_currency=") &&
         ends_with_at(t, end, " ");
    if (ok) end = number_ending_at(t, end, &r);
    ok = ok && end != std::string_view::npos && ends_with_at(t, end, " return=");
    if (result) *result = ok ? r : 0;
    if (currency) *currency = ok ? c : 0;
    return ok ? int(end) : -1;
}

namespace {

// Writes the message; answers the quotes that the keys' syntax put there
// (two per text written), or -1 when the bound cut the message.
long write_text(std::string& out, size_t limit, const TioTextRecords& records,
                const TioRequestNumbers& numbers, bool plan) {
    const size_t before = out.size();
    // The head's five keys written at once (names of known length).
    char head[160];
    char* p = head;
    p = put_number(p, kHeadKeys[0].name, numbers.database);
    p = put_number(p, kHeadKeys[1].name, numbers.command);
    p = put_number(p, kHeadKeys[2].name, numbers.replay);
    p = put_number(p, kHeadKeys[3].name, numbers.key);
    p = put_number(p, kHeadKeys[4].name, numbers.record);
    out.append(head, size_t(p - head));
    long quotes = 0;
    if (out.size() > limit) {
        out.resize(std::max(before, limit));
        quotes = -1;
    }
    const auto add = [&quotes](long more) { quotes = quotes < 0 || more < 0 ? -1 : quotes + more; };
    if (numbers.database == 5) {
        if (records.syspa)
            add(append_keys<kSyspaKeys, sizeof(_syspa)>(out, limit, records.syspa, plan));
        return quotes;
    }
    if (numbers.database == 9) {
        if (records.hard)
            add(append_keys<kHardKeys, sizeof(_hard)>(out, limit, records.hard, plan));
        return quotes;
    }
    if (!records.wtc) return quotes;
    add(append_keys<kWtcKeys, sizeof(_wtc)>(out, limit, records.wtc, plan));
    if (is_rec_type(records.wtc, "pS")) {
        if (records.refresh_syspa) records.refresh_syspa();
        if (records.syspa)
            add(append_keys<kSyspaKeys, sizeof(_syspa)>(out, limit, records.syspa, plan));
    } else if (is_rec_type(records.wtc, "HS")) {
        if (records.hard) {
            std::memcpy(records.hard, records.wtc + 332, sizeof(_hard));
            add(append_keys<kHardKeys, sizeof(_hard)>(out, limit, records.hard, plan));
        }
    }
    return quotes;
}

void parse_text(const char* text, int length, const TioTextRecords& records, TioParsedText& parsed,
                TioAcceptText accept, void* context, bool plan) {
    const int body = tio_text_result(text, length, &parsed.result, &parsed.currency);
    parsed.trailer_seen = body >= 0;
    Reader r(text, body >= 0 ? body : length);
    {
        Cursor c{r.data(), r.size(), r.position(), r};
        auto number = [&](const PaddedName& key) { return c.at_key(key) ? c.number() : 0L; };
        parsed.database = int(number(kPadded<kHeadKeys, 0>));
        parsed.command = int(number(kPadded<kHeadKeys, 1>));
        parsed.replay = number(kPadded<kHeadKeys, 2>);
        parsed.key = int(number(kPadded<kHeadKeys, 3>));
        parsed.record = number(kPadded<kHeadKeys, 4>);
        r.move_to(c.pos);
    }
    if (accept && !accept(parsed, context)) return;
    bool syspa = parsed.database == 5, hard = parsed.database == 9;
    if (!syspa && !hard) {
        if (!records.wtc) return;
        // The keys that follow the work-queue record depend on its command
        // code, which comes before the message text.
        read_keys(r, Seg::wtc, records.wtc, plan);
        syspa = is_rec_type(records.wtc, "pS");
        hard = is_rec_type(records.wtc, "HS");
    }
    if (syspa) {
        if (records.syspa) {
            read_keys(r, Seg::syspa, records.syspa, plan);
            parsed.server_node_seen = true;
            // " dsy_node_name=" as the writer sent it: the padded field.
            std::memcpy(parsed.server_node, records.syspa + 4, 16);
            parsed.server_node[15] = '\0';
        }
        return;
    }
    if (hard && records.hard) {
        // The text carries only some of the record's fields: the others are
        // none of the server's, and must not keep what the buffer held
        // before (an earlier record, or text of another use of it).
        std::memset(records.hard, 0, sizeof(_hard));
        read_keys(r, Seg::hard, records.hard, plan);
        r.at_key("\x01");  // skips the unknown pairs behind the last key
        parsed.video_allow = r.video_allow_seen ? int(r.video_allow) : 0;
        parsed.video_allow_seen = true;
        if (records.wtc && is_rec_type(records.wtc, "HS")) {
            int32_t parent;
            std::memcpy(&parent, records.wtc + 160, 4);
            parsed.hard_currency = parent;
            parsed.hard_currency_seen = true;
        }
    }
}

// ---- the writer's check ----
//
// A text value ends at a quote that the writer's next key follows; a value
// may hold such a quote itself, and the reader then takes the first reading
// whose rest fits every key. Where a value holds a quote, a blank and a key
// name, two readings can fit ("a\" dhc_directory=\" ..." read as "a"): the
// record would read back different from what was written. Such a message
// is read back once before it goes, and refused when it does not read back
// as written. A message whose quotes are only the keys' own, nearly every
// one, costs a count of its quotes.

// The quotes in n bytes at p: 64 bytes at a time in four independent lanes
// of sixteen byte counters (at most 255 rounds before they are summed).
long count_quotes(const char* p, size_t n) {
    long count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i zero = _mm_setzero_si128();
    auto matches = [&](size_t at) {  // -1 in each byte that is a quote
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), quote);
    };
    while (i + 64 <= n) {
        __m128i a = zero, b = zero, c = zero, d = zero;
        for (int round = 0; round < 255 && i + 64 <= n; ++round, i += 64) {
            a = _mm_sub_epi8(a, matches(i));
            b = _mm_sub_epi8(b, matches(i + 16));
            c = _mm_sub_epi8(c, matches(i + 32));
            d = _mm_sub_epi8(d, matches(i + 48));
        }
        for (const __m128i lanes : {a, b, c, d}) {
            const __m128i sums = _mm_sad_epu8(lanes, zero);
            count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
        }
    }
#endif
    for (; i < n; ++i) count += p[i] == '"' ? 1 : 0;
    return count;
}

// Whether a text holds a quote followed by a blank and a key name.
bool quote_before_key(std::string_view text) {
    for (size_t q = text.find("\" "); q != std::string_view::npos; q = text.find("\" ", q + 1)) {
        size_t e = q + 2;
        while (e < text.size() && text[e] != '=' && text[e] != ' ' && text[e] != '"') ++e;
        if (e >= text.size() || text[e] != '=') continue;
        const std::string_view name = text.substr(q + 1, e - q);
        if (is_known_key(name) || name == " return=" || name == " db_currency=") return true;
    }
    return false;
}

bool holds_quote_before_key(std::span<const Key> keys, const unsigned char* record) {
    for (const Key& k : keys)
        if (k.kind == Kind::text) {
            const std::string_view v = text_value(k, record);
            if (std::memchr(v.data(), '"', v.size()) && quote_before_key(v)) return true;
        }
    return false;
}

// A key's value as sent, to compare with the value read back: the number's
// bytes, or the text without the blanks at its ends that the reader's
// finishing (padding, right alignment) adds or drops.
std::string_view sent_value(const Key& k, const unsigned char* record) {
    if (k.kind != Kind::text)
        return {reinterpret_cast<const char*>(record + k.offset), size_t(k.width)};
    std::string_view v = text_value(k, record);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return v;
}

// The records a message of these numbers carries, as (keys, record) pairs.
std::vector<std::pair<std::span<const Key>, const unsigned char*>> carried(
    const TioTextRecords& records, const TioRequestNumbers& numbers) {
    std::vector<std::pair<std::span<const Key>, const unsigned char*>> out;
    if (numbers.database == 5) {
        if (records.syspa) out.emplace_back(kSyspaKeys, records.syspa);
    } else if (numbers.database == 9) {
        if (records.hard) out.emplace_back(kHardKeys, records.hard);
    } else if (records.wtc) {
        out.emplace_back(kWtcKeys, records.wtc);
        if (is_rec_type(records.wtc, "pS") && records.syspa)
            out.emplace_back(kSyspaKeys, records.syspa);
        if (is_rec_type(records.wtc, "HS") && records.hard)
            out.emplace_back(kHardKeys, records.hard);
    }
    return out;
}

// The first key whose value would not read back as it was written, or
// null. The records are written again without the message bound (a cut
// message reads back short on purpose) and read into scratch records.
const Key* first_unread_key(const TioTextRecords& records, const TioRequestNumbers& numbers) {
    struct Scratch {
        unsigned char syspa[sizeof(_syspa)] = {};
        unsigned char hard[sizeof(_hard)] = {};
        unsigned char wtc[sizeof(_wtc)] = {};
    };
    auto scratch = std::make_unique<Scratch>();
    TioTextRecords sent = records;
    sent.refresh_syspa = nullptr;  // already refreshed for the message itself
    std::string text;
    write_text(text, std::string::npos, sent, numbers, false);
    TioTextRecords back;
    back.syspa = records.syspa ? scratch->syspa : nullptr;
    back.hard = records.hard ? scratch->hard : nullptr;
    back.wtc = records.wtc ? scratch->wtc : nullptr;
    TioParsedText parsed;
    parse_text(text.data(), int(text.size()), back, parsed, nullptr, nullptr, false);
    const auto read_records = carried(back, numbers);
    const auto sent_records = carried(sent, numbers);
    if (read_records.size() != sent_records.size()) return &sent_records.front().first.front();
    for (size_t r = 0; r < sent_records.size(); ++r)
        for (const Key& k : sent_records[r].first)
            if (sent_value(k, sent_records[r].second) != sent_value(k, read_records[r].second))
                return &k;
    return nullptr;
}

// Writes the message, unless a record would not read back as written: out
// is then left as it was and the answer is the key whose value is read
// otherwise ("dhc_msg_name_default"), empty when written.
std::string_view format_text(std::string& out, size_t limit, const TioTextRecords& records,
                             const TioRequestNumbers& numbers, bool plan) {
    const size_t before = out.size();
    const long quotes = write_text(out, limit, records, numbers, plan);
    // No quote beyond the keys' own: no value holds one (nearly every message).
    if (quotes >= 0 && count_quotes(out.data() + before, out.size() - before) == quotes) return {};
    bool suspect = false;
    for (const auto& [keys, record] : carried(records, numbers))
        suspect = suspect || holds_quote_before_key(keys, record);
    if (!suspect) return {};
    const Key* unread = first_unread_key(records, numbers);
    if (!unread) return {};
    out.resize(before);
    return unread->name.substr(1, unread->name.size() - 2);
}

}  // namespace

std::string_view tio_format_text_into(std::string& out, size_t limit, const TioTextRecords& records,
                                      const TioRequestNumbers& numbers) {
    return format_text(out, limit, records, numbers, true);
}

std::string_view tio_format_text_reference(std::string& out, size_t limit,
                                           const TioTextRecords& records,
                                           const TioRequestNumbers& numbers) {
    return format_text(out, limit, records, numbers, false);
}

void tio_parse_text_into(const char* text, int length, const TioTextRecords& records,
                         TioParsedText& parsed) {
    parse_text(text, length, records, parsed, nullptr, nullptr, true);
}

void tio_parse_text_into(const char* text, int length, const TioTextRecords& records,
                         TioParsedText& parsed, TioAcceptText accept, void* context) {
    parse_text(text, length, records, parsed, accept, context, true);
}

void tio_parse_text_reference(const char* text, int length, const TioTextRecords& records,
                              TioParsedText& parsed) {
    parse_text(text, length, records, parsed, nullptr, nullptr, false);
}

namespace {

// The registered tables; constant-initialised, so a registrar that runs
// while the program loads finds them ready.
TioTextTable g_text_syspa, g_text_hard, g_text_wtc;

TioTextTable* text_table(int database) {
    switch (database) {
        case 5:
            return &g_text_syspa;
        case 9:
            return &g_text_hard;
        case 12:
            return &g_text_wtc;
        default:
            return nullptr;
    }
}

unsigned char* buffer_of(const TioTextTable& table) {
    return table.record ? static_cast<unsigned char*>(table.record()) : nullptr;
}

}  // namespace

int tio_text_table_register(int database, const TioTextTable& table) {
    TioTextTable* slot = text_table(database);
    if (!slot) return -1;
    *slot = table;
    return 0;
}

TioTextRecords tio_global_text_records() {
    TioTextRecords r;
    r.syspa = buffer_of(g_text_syspa);
    r.hard = buffer_of(g_text_hard);
    r.wtc = buffer_of(g_text_wtc);
    r.refresh_syspa = g_text_syspa.refresh;
    return r;
}

void tio_commit_parsed(const TioParsedText& parsed) {
    tio_request_database = parsed.database;
    tio_request_command = parsed.command;
    tio_request_key = parsed.key;
    tio_request_record = parsed.record;
    tio_received_replay = parsed.replay;
    if (parsed.server_node_seen)
        string_copy_max(tio_server_node_name, parsed.server_node, sizeof tio_server_node_name);
    if (parsed.video_allow_seen) tio_video_allow = parsed.video_allow;
    if (parsed.hard_currency_seen && g_text_hard.set_currency)
        g_text_hard.set_currency(parsed.hard_currency);
}

void tio_format_text_record(char* text, int size) {
    if (!text || size <= 0) return;
    std::string out(text, strnlen(text, size_t(size - 1)));
    TioRequestNumbers n{tio_request_database, tio_request_command, tio_request_key,
                        tio_request_record, tio_received_replay};
    const std::string_view refused =
        tio_format_text_into(out, size_t(size - 1), tio_global_text_records(), n);
    if (!refused.empty())
        log_printf(3, 1, "",
                   "tio_format_text_record() database %d: the text of %.*s would not read back "
                   "as written; not written",
                   n.database, int(refused.size()), refused.data());
    std::memcpy(text, out.data(), out.size());
    text[out.size()] = '\0';
}

int tio_parse_text_record(const char* text, int size) {
    if (!text || size <= 0) return 0;
    TioParsedText parsed;
    tio_parse_text_into(text, int(strnlen(text, size_t(size))), tio_global_text_records(), parsed);
    tio_commit_parsed(parsed);
    return 0;
}

// ---- setting one field by its key name (the operator's commands) ----

namespace {

template <size_t N>
const Key* key_named(const Key (&keys)[N], std::string_view name) {
    for (const Key& k : keys) {
        const std::string_view full(k.name);  // " name="
        if (full.size() == name.size() + 2 && full.substr(1, name.size()) == name) return &k;
    }
    return nullptr;
}

const Key* key_of(int database, std::string_view name) {
    if (database == 9) return key_named(kHardKeys, name);
    if (database == 12) return key_named(kWtcKeys, name);
    if (database == 5) return key_named(kSyspaKeys, name);
    return nullptr;
}

bool whole_number(std::string_view value, long low, long high, long* out) {
    const std::string text(value);
    // strtol would pass over leading blanks: the whole text must be the number.
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

}  // namespace

int tio_set_record_field(int database, std::string_view name, std::string_view value,
                         unsigned char* record, std::string* error) {
    const Key* k = key_of(database, name);
    if (!k || !record) {
        if (error) *error = "unknown field '" + std::string(name) + "'";
        return -1;
    }
    unsigned char* field = record + k->offset;
    long v = 0;
    switch (k->kind) {
        case Kind::i32:
            if (!whole_number(value, INT32_MIN, INT32_MAX, &v)) break;
            {
                const int32_t x = int32_t(v);
                std::memcpy(field, &x, 4);
            }
            return 0;
        case Kind::u8:
        case Kind::s8: {
            const bool is_signed = k->kind == Kind::s8;
            if (!whole_number(value, is_signed ? -128 : 0, is_signed ? 127 : 255, &v)) break;
            field[0] = static_cast<unsigned char>(v & 0xFF);
            return 0;
        }
        case Kind::text: {
            // A quote would end the value early on the link; control
            // characters have no place in a record text.
            const bool clean = std::none_of(value.begin(), value.end(), [](char c) {
                return c == '"' || static_cast<unsigned char>(c) < 0x20;
            });
            if (!clean || value.size() > size_t(k->width) - 1) {
                if (error)
                    *error = "bad value for " + std::string(name) + ": at most " +
                             std::to_string(k->width - 1) +
                             " characters, no quotes or control characters";
                return -2;
            }
            char* out = reinterpret_cast<char*>(field);
            std::memset(out, 0, k->width);
            std::memcpy(out, value.data(), value.size());
            finish_text(*k, out);
            return 0;
        }
    }
    if (error) *error = "bad number for " + std::string(name) + ": '" + std::string(value) + "'";
    return -2;
}

std::vector<std::string> tio_record_field_names(int database) {
    std::vector<std::string> out;
    const auto add = [&out](const auto& keys) {
        for (const Key& k : keys) {
            const std::string_view full(k.name);
            out.emplace_back(full.substr(1, full.size() - 2));
        }
    };
    if (database == 9) add(kHardKeys);
    if (database == 12) add(kWtcKeys);
    if (database == 5) add(kSyspaKeys);
    return out;
}
