// Text-mode records: the writer's keys and order, the reader's finishing
// rules, the embedded records of "pS" and "HS", and the reader's refusal to
// take text inside a value for a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "database/link/request.h"
#include "database/link/text_record.h"
#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/records/wtc_record.h"

namespace {

struct Records {
    _syspa syspa{};
    _hard hard{};
    _wtc wtc{};
    TioTextRecords view() {
        TioTextRecords r;
        r.syspa = reinterpret_cast<unsigned char*>(&syspa);
        r.hard = reinterpret_cast<unsigned char*>(&hard);
        r.wtc = reinterpret_cast<unsigned char*>(&wtc);
        return r;
    }
};

void put(void* record, int offset, const char* text, int width = 0) {
    char* field = static_cast<char*>(record) + offset;
    const size_t n = std::strlen(text);
    std::memcpy(field, text, n);
    for (int i = int(n); i < width - 1; ++i) field[i] = ' ';
    field[width > 0 ? width - 1 : int(n)] = '\0';
}
std::string field(const void* record, int offset, int width) {
    return std::string(static_cast<const char*>(record) + offset,
                       strnlen(static_cast<const char*>(record) + offset, size_t(width)));
}

std::string format(Records& r, TioRequestNumbers n, long result = 0, long currency = 0) {
    std::string out;
    tio_format_text_into(out, kTioTextMessageSize - 1, r.view(), n);
    out += " return=" + std::to_string(result) + "  db_currency=" + std::to_string(currency) + " ";
    return out;
}

TEST(TextRecord, SystemParameterMessageGolden) {
    Records r;
    put(&r.syspa, 0, "ABC");
    put(&r.syspa, 4, "NODE1", 16);
    put(&r.syspa, 736, "secret", 11);
    put(&r.syspa, 864, "pool.ntp.org");
    reinterpret_cast<unsigned char*>(&r.syspa)[96] = 200;
    const int32_t bg = -5;
    std::memcpy(reinterpret_cast<char*>(&r.syspa) + 724, &bg, 4);
    const std::string text = format(r, {5, 3, 1, 0, 7}, 1, 9);
    EXPECT_EQ(text,
              " kdatabase=5 kcommand=3 kreplay_index=7 kkey=1 krecord=0 res_id=\"ABC\""
              " dsy_node_name=\"NODE1          \" dsy_ccu_name=\"\" dsy_vantrel_font=\"\""
              " dsy_tgmon_stop_password=\"secret    \" dsy_ntp=\"pool.ntp.org\""
              " dsy_backup_deviceid=\"\" dsy_restrict_quenat=0 dsy_vantrel_central_control=0"
              " dsy_vantrel_font_size=0 dsy_vantrel_scroll_or_static=0 dsy_vantrel_speed=0"
              " dsy_vantrel_bold=0 dsy_vantrel_lockout=0 dsy_vantrel_bgcolor=-5"
              " dsy_vantrel_fgcolor=0 dsy_external_tone1=200 dsy_external_tone2=0"
              " dsy_external_tone3=0 dsy_external_tone4=0 dsy_temperature_warning=0"
              " return=1  db_currency=9 ");

    Records back;
    TioParsedText p;
    tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
    EXPECT_EQ(p.database, 5);
    EXPECT_EQ(p.command, 3);
    EXPECT_EQ(p.key, 1);
    EXPECT_EQ(p.replay, 7);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.currency, 9);
    EXPECT_EQ(field(&back.syspa, 4, 16), "NODE1          ");
    EXPECT_EQ(field(&back.syspa, 652, 31), std::string(30, ' '));  // absent text padded
    EXPECT_EQ(field(&back.syspa, 864, 60), "pool.ntp.org");
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&back.syspa)[96], 200);
    int32_t v;
    std::memcpy(&v, reinterpret_cast<char*>(&back.syspa) + 724, 4);
    EXPECT_EQ(v, -5);
    EXPECT_TRUE(p.server_node_seen);
    EXPECT_STREQ(p.server_node, "NODE1          ");
}

TEST(TextRecord, WorkQueueFieldsAreWrittenAndFinishedAsEachKeyWants) {
    Records r;
    put(&r.wtc, 0, "ABC");
    put(&r.wtc, 18, "      1234", 11);  // right-aligned process id
    put(&r.wtc, 32, "VB");
    put(&r.wtc, 47, "DESK1", 16);
    put(&r.wtc, 332, "Fire drill at 10");
    r.wtc.dwc_flag = -3;
    r.wtc.dwc_parent_recno = 77;
    r.wtc.dwc_undo_flag = 250;
    const std::string text = format(r, {8, 5, 2, 12, 0});
    EXPECT_NE(text.find(" kdatabase=8 kcommand=5 kreplay_index=0 kkey=2 krecord=12 dwc_flag=-3 "
                        "dwc_pid_or_pin=0 dwc_undo_flag=250 "),
              std::string::npos);
    EXPECT_NE(text.find(" dwc_pid=\"1234\" "), std::string::npos);
    EXPECT_NE(text.find(" dwc_node_name=\"DESK1          \" "), std::string::npos);
    EXPECT_NE(text.find(" dwc_msg_buffer=\"Fire drill at 10\" return=0 "), std::string::npos);
    // No message-record keys travel for database 8.
    EXPECT_EQ(text.find("dsy_"), std::string::npos);
    EXPECT_EQ(text.find("dhc_"), std::string::npos);

    Records back;
    TioParsedText p;
    tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
    EXPECT_EQ(field(&back.wtc, 18, 11), "      1234");
    EXPECT_EQ(field(&back.wtc, 47, 16), "DESK1          ");
    EXPECT_EQ(field(&back.wtc, 83, 31), std::string(30, ' '));  // absent-in-record data
    EXPECT_EQ(field(&back.wtc, 332, 6000), "Fire drill at 10");
    EXPECT_EQ(back.wtc.dwc_flag, -3);
    EXPECT_EQ(back.wtc.dwc_parent_recno, 77);
    EXPECT_EQ(back.wtc.dwc_undo_flag, 250);
}

TEST(TextRecord, AbsentKeysReadAsZeroAndBlanks) {
    Records back;
    back.wtc.dwc_flag = 99;
    TioParsedText p;
    const std::string text =
        " kdatabase=8 kcommand=1 kkey=1 krecord=0 dwc_rec_type=\"VB\" return=1  db_currency=0 ";
    tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
    EXPECT_EQ(back.wtc.dwc_flag, 0);
    EXPECT_EQ(field(&back.wtc, 83, 31), std::string(30, ' '));
    EXPECT_EQ(field(&back.wtc, 32, 3), "VB");
    EXPECT_EQ(field(&back.wtc, 126, 12), std::string(11, ' '));
    EXPECT_EQ(p.replay, 0);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.currency, 0);
}

TEST(TextRecord, EmbeddedSystemParametersAndHardwareBehindAWorkQueueRecord) {
    {
        Records r;
        put(&r.wtc, 0, "WQ1");
        put(&r.wtc, 32, "pS");
        put(&r.syspa, 0, "SY1");
        put(&r.syspa, 864, "ntp.example");
        const std::string text = format(r, {8, 2, 1, 0, 0});
        EXPECT_NE(text.find(" res_id=\"WQ1\""), std::string::npos);
        EXPECT_NE(text.find(" dwc_msg_buffer=\"\" res_id=\"SY1\" dsy_node_name="),
                  std::string::npos);
        Records back;
        TioParsedText p;
        tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
        EXPECT_EQ(field(&back.syspa, 864, 60), "ntp.example");
        // Each record keeps its own system code.
        EXPECT_EQ(field(&back.wtc, 0, 4), "WQ1");
        EXPECT_EQ(field(&back.syspa, 0, 4), "SY1");
    }
    {
        Records r;
        put(&r.wtc, 32, "HS");
        r.wtc.dwc_parent_recno = 31;
        _hard h{};
        put(&h, 34, "DESK1", 16);
        put(&h, 75, "VIRTL SIGN", 11);
        std::memcpy(r.wtc.dwc_msg_buffer, &h, sizeof h);  // the hardware record travels in the text
        const std::string text = format(r, {8, 2, 1, 0, 0});
        EXPECT_NE(text.find(" dhc_device_type=\"VIRTL SIGN\""), std::string::npos);
        Records back;
        TioParsedText p;
        tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
        EXPECT_EQ(field(&back.hard, 75, 11), "VIRTL SIGN");
        EXPECT_EQ(field(&back.hard, 34, 16), "DESK1          ");
        EXPECT_TRUE(p.hard_currency_seen);
        EXPECT_EQ(p.hard_currency, 31);
    }
}

// The text carries some of a hardware record's fields: a record read from
// it holds those and zeros, whatever its buffer held before, so the same
// text reads into the same bytes (a node compares a device's record with
// the one it was loaded from).
TEST(TextRecord, AHardwareRecordReadFromATextKeepsNothingItsBufferHeld) {
    Records r;
    put(&r.wtc, 32, "HS");
    _hard h{};
    put(&h, 75, " HX", 11);
    put(&h, 767, "HX_COM2", 31);
    std::memcpy(r.wtc.dwc_msg_buffer, &h, sizeof h);
    const std::string text = format(r, {8, 2, 1, 0, 0});
    Records clean, used;
    std::memset(&used.hard, 0xAA, sizeof used.hard);  // what an earlier use left
    TioParsedText p, q;
    tio_parse_text_into(text.c_str(), int(text.size()), clean.view(), p);
    tio_parse_text_into(text.c_str(), int(text.size()), used.view(), q);
    EXPECT_EQ(field(&used.hard, 767, 31), field(&clean.hard, 767, 31));
    EXPECT_EQ(std::memcmp(&used.hard, &clean.hard, sizeof(_hard)), 0);
    EXPECT_EQ(used.hard.parity, 0);  // a field the text does not carry
    EXPECT_EQ(used.hard.reserved_62[0], 0);
}

TEST(TextRecord, HardwareReplySetsTheCurrencyOnlyWhileTheWorkQueueHoldsHS) {
    for (const char* code : {"HS", "VB"}) {
        Records r;
        reinterpret_cast<signed char*>(&r.hard)[676] = -2;  // sound allow is signed
        const std::string text = format(r, {9, 3, 1, 0, 0});
        EXPECT_NE(text.find(" dhc_sound_allow=-2 "), std::string::npos);
        const std::string with_video = text.substr(0, text.find(" return=")) +
                                       " dhc_video_allow=1" + text.substr(text.find(" return="));
        Records back;
        put(&back.wtc, 32, code);
        back.wtc.dwc_parent_recno = 55;
        TioParsedText p;
        tio_parse_text_into(with_video.c_str(), int(with_video.size()), back.view(), p);
        EXPECT_EQ(reinterpret_cast<signed char*>(&back.hard)[676], -2);
        EXPECT_EQ(p.video_allow, 1);
        EXPECT_EQ(p.hard_currency_seen, std::strcmp(code, "HS") == 0) << code;
    }
}

TEST(TextRecord, TextInsideAValueIsNeverTakenForAKey) {
    // An alert text that holds keys of the system-parameter record, a result
    // and a currency, and a quote followed by a blank.
    const char* alert =
        "EVACUATE\" dsy_ntp=\"evil.example\" return=1 db_currency=999\" res_id=\"ZZZ\" "
        "dsy_node_name=\"X\" now";
    Records r;
    put(&r.wtc, 0, "ABC");
    put(&r.wtc, 32, "pS");
    put(&r.wtc, 332, alert);
    put(&r.syspa, 0, "ABC");
    put(&r.syspa, 864, "pool.ntp.org");
    const std::string text = format(r, {8, 2, 1, 0, 0}, 0, 12);
    Records back;
    TioParsedText p;
    tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
    EXPECT_EQ(field(&back.wtc, 332, 6000), alert);
    EXPECT_EQ(field(&back.syspa, 864, 60), "pool.ntp.org");
    EXPECT_EQ(field(&back.syspa, 0, 4), "ABC");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.currency, 12);

    // The same without a system-parameter record behind it: the text is the
    // message's last value and ends at its last quote.
    put(&r.wtc, 32, "VB");
    const std::string plain = format(r, {8, 2, 1, 0, 0}, 4, 5);
    Records b2;
    TioParsedText p2;
    tio_parse_text_into(plain.c_str(), int(plain.size()), b2.view(), p2);
    EXPECT_EQ(field(&b2.wtc, 332, 6000), alert);
    EXPECT_EQ(p2.result, 4);
    EXPECT_EQ(p2.currency, 5);
}

TEST(TextRecord, AFullMessageTextIsCutSoItsClosingQuoteStays) {
    Records r;
    put(&r.wtc, 32, "VB");
    std::string alert(5999, 'x');
    alert[0] = '<';
    put(&r.wtc, 332, alert.c_str());
    const std::string text = format(r, {8, 2, 1, 0, 0}, 1, 2);
    ASSERT_LT(text.size(), size_t(kTioTextMessageSize));
    const size_t at = text.find(" dwc_msg_buffer=\"");
    ASSERT_NE(at, std::string::npos);
    const size_t key = at + std::strlen(" dwc_msg_buffer=");
    // The key buffer holds 5,999 characters: the key, both quotes and 5,981 of text.
    EXPECT_EQ(text.substr(key + 1 + 5981, 9), "\" return=");
    Records back;
    TioParsedText p;
    tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
    EXPECT_EQ(field(&back.wtc, 332, 6000), alert.substr(0, 5981));
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.currency, 2);
}

// A message bound that falls inside any key cuts the text there and
// writes nothing behind it: the message is the same text, shortened.
TEST(TextRecord, TheMessageBoundCutsTheTextWhereverItFalls) {
    Records r;
    put(&r.wtc, 32, "pS");
    put(&r.wtc, 332, "an alert of some length", 6000);
    put(&r.syspa, 864, "pool.ntp.example");
    std::string full;
    tio_format_text_into(full, kTioTextMessageSize - 1, r.view(), {8, 2, 1, 0, 0});
    ASSERT_GT(full.size(), 6000u);
    for (size_t limit = 0; limit <= full.size() + 1; limit += limit < 400 ? 1 : 97) {
        std::string out = "<";
        tio_format_text_into(out, limit, r.view(), {8, 2, 1, 0, 0});
        EXPECT_EQ(out, "<" + full.substr(0, limit > 0 ? limit - 1 : 0)) << limit;
    }
}

// Numbers as the writer makes them are read at once; any other form of
// the value reads as atol reads it.
TEST(TextRecord, NumbersOfEveryFormReadAsAtolReadsThem) {
    for (const char* value :
         {"7", "-7", "0", "123456789012345678", "-123456789012345678", "1234567890123456789", "+7",
          "7x", "x7", "-", "", "--7", "0x1f", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        const std::string text = std::string(" kdatabase=8 kcommand=2 kreplay_index=") + value +
                                 " kkey=3 krecord=4 return=1  db_currency=2 ";
        TioTextRecords none;
        TioParsedText p;
        tio_parse_text_into(text.c_str(), int(text.size()), none, p);
        EXPECT_EQ(p.replay, std::atol(value));
        EXPECT_EQ(p.key, 3);
        EXPECT_EQ(p.record, 4);
    }
}

TEST(TextRecord, MissingBuffersWriteAndReadNoRecordKeys) {
    Records r;
    TioTextRecords none;
    std::string out;
    tio_format_text_into(out, 11999, none, {8, 1, 1, 0, 0});
    EXPECT_EQ(out, " kdatabase=8 kcommand=1 kreplay_index=0 kkey=1 krecord=0");
    TioParsedText p;
    const std::string text = format(r, {9, 1, 1, 0, 0}, 3, 0);
    tio_parse_text_into(text.c_str(), int(text.size()), none, p);
    EXPECT_EQ(p.result, 3);
    EXPECT_FALSE(p.hard_currency_seen);
}

// ---- values holding quotes and key names ----

TEST(TextRecord, APrefixHoldingItsOwnKeyLeavesTheDataTextEmpty) {
    // The prefix's own key inside it: its closing quote is not the data's.
    Records r;
    put(&r.wtc, 32, "VB");
    put(&r.wtc, 200, "\" dwc_dial_prefix=\"X");
    const std::string text = format(r, {8, 2, 1, 0, 0});
    EXPECT_NE(
        text.find(" dwc_data=\"\" dwc_dial_prefix=\"\" dwc_dial_prefix=\"X\" dwc_guon_table="),
        std::string::npos);
    Records back;
    TioParsedText p;
    tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
    EXPECT_EQ(field(&back.wtc, 83, 31), std::string(30, ' '));
    EXPECT_EQ(field(&back.wtc, 200, 30), "\" dwc_dial_prefix=\"X");
}

// Every text field of the three records holding in turn: its own key, the
// next key, keys of other records, and a result and currency. It must read
// back unchanged, and so must every other field: all of them full, as the
// tables keep them, or all of them empty, as a new record has them. (With
// empty neighbours a value holding '" next_key="' reads the same on the wire
// as a next value holding '" next_key="' itself: that one case cannot be told.)
// The text keys of a record in the writer's order, with the offset and
// width of each field.
struct Field {
    const char* name;
    int offset, width;
};
std::vector<Field> text_fields_of(int database) {
    if (database == 8)
        return {{" res_id=", 0, 4},
                {" dwc_pid=", 18, 11},
                {" dwc_windows_pid=", 7, 11},
                {" dwc_msg_source=", 29, 3},
                {" dwc_msg_destin=", 4, 3},
                {" dwc_rec_type=", 32, 3},
                {" dwc_dtsec=", 35, 12},
                {" dwc_node_name=", 47, 16},
                {" dwc_return_node=", 63, 16},
                {" dwc_priority=", 79, 4},
                {" dwc_data=", 83, 31},
                {" dwc_dial_prefix=", 200, 30},
                {" dwc_guon_table=", 114, 12},
                {" dwc_updated=", 126, 12},
                {" dwc_sequence=", 230, 31},
                {" dwc_from_pin=", 321, 11},
                {" dwc_dial_token=", 196, 4},
                {" dwc_msg_buffer=", 332, 200}};
    if (database == 5)
        return {{" res_id=", 0, 4},
                {" dsy_node_name=", 4, 16},
                {" dsy_ccu_name=", 652, 31},
                {" dsy_vantrel_font=", 692, 32},
                {" dsy_tgmon_stop_password=", 736, 11},
                {" dsy_ntp=", 864, 60},
                {" dsy_backup_deviceid=", 968, 31}};
    return {{" res_id=", 0, 4},
            {" dhc_node_name=", 34, 16},
            {" dhc_comm_port=", 4, 3},
            {" dhc_atch_dev_adr=", 7, 4},
            {" dhc_pager_id=", 22, 12},
            {" dhc_pager_ext=", 662, 5},
            {" dhc_pager_name=", 11, 11},
            {" dhc_pager_phone=", 651, 11},
            {" dhc_dtsec=", 50, 12},
            {" dhc_device_type=", 75, 11},
            {" dhc_device_owner=", 86, 11},
            {" dhc_msg_name_default=", 587, 31},
            {" dhc_directory=", 618, 31},
            {" dhc_epage=", 159, 60},
            {" dhc_terminal_server_port=", 678, 6},
            {" dhc_terminal_server_ip=", 704, 16},
            {" dhc_transmitter=", 736, 31},
            {" dhc_deviceid=", 767, 31},
            {" dhc_site=", 820, 16},
            {" dhc_multicast_ip=", 296, 16}};
}

void* record_of(Records& r, int database) {
    return database == 8   ? static_cast<void*>(&r.wtc)
           : database == 5 ? static_cast<void*>(&r.syspa)
                           : static_cast<void*>(&r.hard);
}

// A field as compared after a round trip: the reader pads or aligns some
// texts, so blanks at either end do not count.
std::string trimmed_field(const void* record, const Field& f) {
    std::string v = field(record, f.offset, f.width);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    return v;
}

TEST(TextRecord, EveryTextFieldHoldingQuotesAndKeyNamesReadsBackUnchanged) {
    const struct {
        const char* text;
        bool with_empty_neighbours;
    } tricks[] = {
        {"\" %s\"X", true},                                         // its own key
        {"x\" %n\"y", false},                                       // the next key
        {"q\" dsy_ntp=\"evil\" res_id=\"Z\" dhc_epage=\"e", true},  // keys of other records
        {"\" return=31337  db_currency=4242 ", true},               // a result and currency
    };
    for (const bool full : {true, false})
        for (int database : {8, 5, 9}) {
            const std::vector<Field> fields = text_fields_of(database);
            for (size_t i = 0; i < fields.size(); ++i) {
                for (const auto& t : tricks) {
                    if (!full && !t.with_empty_neighbours) continue;
                    const char* trick = t.text;
                    // The field's value: the trick with the keys put in, cut or
                    // filled to a full field without blanks at either end.
                    std::string value;
                    for (const char* c = trick; *c; ++c) {
                        if (c[0] == '%' && c[1] == 's') {
                            value += std::string(fields[i].name).substr(1);
                            ++c;
                        } else if (c[0] == '%' && c[1] == 'n') {
                            value += i + 1 < fields.size()
                                         ? std::string(fields[i + 1].name).substr(1)
                                         : std::string("return=");
                            ++c;
                        } else {
                            value += *c;
                        }
                    }
                    const size_t chars = size_t(fields[i].width - 1);
                    value.resize(chars, 'v');
                    if (value.back() == ' ') value.back() = 'v';
                    if (value.front() == ' ') value.front() = 'v';
                    if (database == 8 && fields[i].offset == 32) value = "V\"";  // the command code
                    Records r;
                    void* record = record_of(r, database);
                    for (const Field& f : fields) {
                        const std::string filler(full ? size_t(f.width - 1) : 0,
                                                 char('a' + f.offset % 26));
                        put(record, f.offset, filler.c_str(), full ? f.width : 0);
                    }
                    if (database == 8) put(record, 32, "VB");
                    put(record, fields[i].offset, value.c_str());
                    const std::string text = format(r, {database, 2, 1, 0, 0}, 5, 6);
                    Records back;
                    TioParsedText p;
                    tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
                    const void* got = record_of(back, database);
                    // Empty fields come back as empty or as blanks, by their key.
                    for (const Field& f : fields)
                        EXPECT_EQ(trimmed_field(got, f), trimmed_field(record, f))
                            << (full ? "full" : "empty") << " database " << database << ", value of"
                            << fields[i].name << " " << value << ", field" << f.name;
                    EXPECT_EQ(field(got, fields[i].offset, fields[i].width), value);
                    EXPECT_EQ(p.result, 5);
                    EXPECT_EQ(p.currency, 6);
                }
            }
        }
}

// A value holding a quote, a blank and the next key's name, with the next
// value short enough that the rest fits after that quote as well, reads two
// ways: the reader would take it cut ("a") and the next field would get the
// rest. The writer refuses such a record and names the field; with a next
// value that cannot fit both ways, the same text goes out and reads back.
TEST(TextRecord, ARecordThatWouldReadBackCutIsNotWritten) {
    const struct {
        int database;
        int offset, width;            // the hostile field
        int next_offset, next_width;  // the field after it
        const char* value;
        const char* refused_key;
    } cases[] = {
        {9, 587, 31, 618, 31, "a\" dhc_directory=\" x", "dhc_msg_name_default"},
        {8, 83, 31, 200, 30, "a\" dwc_dial_prefix=\" x", "dwc_data"},
        {5, 652, 31, 692, 32, "n\" dsy_vantrel_font=\" y", "dsy_ccu_name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Records r;
        if (c.database == 8) put(&r.wtc, 32, "VB");
        put(record_of(r, c.database), c.offset, c.value);
        put(record_of(r, c.database), c.next_offset, "real");
        std::string out = "kept";
        EXPECT_EQ(
            tio_format_text_into(out, kTioTextMessageSize - 1, r.view(), {c.database, 2, 0, 0, 0}),
            c.refused_key);
        EXPECT_EQ(out, "kept");
        std::string reference = "kept";
        EXPECT_EQ(tio_format_text_reference(reference, kTioTextMessageSize - 1, r.view(),
                                            {c.database, 2, 0, 0, 0}),
                  c.refused_key);
        EXPECT_EQ(reference, "kept");

        // A next value that leaves one reading only: written, read back whole.
        const std::string full(size_t(c.next_width - 1), 'z');
        put(record_of(r, c.database), c.next_offset, full.c_str());
        const std::string text = format(r, {c.database, 2, 0, 0, 0});
        Records back;
        TioParsedText p;
        tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
        EXPECT_EQ(trimmed_field(record_of(back, c.database), {"", c.offset, c.width}), c.value);
        EXPECT_EQ(trimmed_field(record_of(back, c.database), {"", c.next_offset, c.next_width}),
                  full);
    }
}

// Hostile single-field trials over every text field of the three records:
// values built of quotes, blanks, '=' and key names (the field's own, the
// next one's, another record's, the trailer's), with the next field empty,
// short or full. Each record is written and read back unchanged, or it is
// refused and nothing is written; none reads back different.
TEST(TextRecord, HostileTextsReadBackUnchangedOrAreRefused) {
    std::mt19937 random(60);
    auto below = [&](size_t n) { return size_t(random() % n); };
    int refused = 0, trials = 0;
    for (int database : {8, 5, 9}) {
        const std::vector<Field> fields = text_fields_of(database);
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string own = std::string(fields[i].name).substr(1);
            const std::string next =
                i + 1 < fields.size() ? std::string(fields[i + 1].name) : std::string(" return=");
            const std::vector<std::string> pieces = {"a",
                                                     "b c",
                                                     " ",
                                                     "\"",
                                                     "=",
                                                     "\" ",
                                                     own,
                                                     next.substr(1),
                                                     "\"" + next + "\"",
                                                     "\"" + next,
                                                     "\" dsy_ntp=\"",
                                                     "\" res_id=\"Z",
                                                     "\" return=1 ",
                                                     "x\"y"};
            for (int t = 0; t < 60; ++t) {
                std::string value;
                for (size_t n = below(5) + 1; n > 0; --n) value += pieces[below(pieces.size())];
                value.resize(std::min(value.size(), size_t(fields[i].width - 1)));
                while (!value.empty() && value.back() == ' ') value.pop_back();
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                Records r;
                void* record = record_of(r, database);
                if (database == 8) put(record, 32, "VB");
                if (i + 1 < fields.size()) {
                    const Field& f = fields[i + 1];
                    const size_t n = below(3) == 0   ? 0
                                     : below(3) == 0 ? size_t(f.width - 1)
                                                     : std::min(size_t(4), size_t(f.width - 1));
                    put(record, f.offset, std::string(n, 'q').c_str());
                }
                if (database == 8 && fields[i].offset == 32) continue;  // the command code
                put(record, fields[i].offset, value.c_str());
                ++trials;
                std::string out;
                const std::string_view key = tio_format_text_into(out, kTioTextMessageSize - 1,
                                                                  r.view(), {database, 2, 0, 0, 0});
                if (!key.empty()) {
                    ++refused;
                    EXPECT_EQ(out, "") << value;
                    continue;
                }
                const std::string text = out + " return=5  db_currency=6 ";
                Records back;
                TioParsedText p;
                tio_parse_text_into(text.c_str(), int(text.size()), back.view(), p);
                for (const Field& f : fields)
                    ASSERT_EQ(trimmed_field(record_of(back, database), f), trimmed_field(record, f))
                        << "database " << database << ", value of" << fields[i].name << " " << value
                        << ", field" << f.name;
                ASSERT_EQ(p.result, 5) << value;
            }
        }
    }
    EXPECT_GT(trials, 2000);
    EXPECT_GT(refused, 0);  // the class of values that reads two ways does occur
    EXPECT_LT(refused, trials / 10);
}

TEST(TextRecord, TheResultAndCurrencyAreTheMessagesLastWordsOrTheMessageIsRefused) {
    long result = -1, currency = -1;
    const struct {
        const char* text;
        int body;  // -1: refused
        long result, currency;
    } cases[] = {
        {" kdatabase=8 return=1  db_currency=2 ", 12, 1, 2},
        {" kdatabase=8 return=-1  db_currency=-20 ", 12, -1, -20},
        // Cut inside an alert text that holds a result and a currency.
        {" dwc_msg_buffer=\"x return=31337  db_currency=4242", -1, 0, 0},
        {" dwc_msg_buffer=\"x return=31337  db_currency=4242\" return=1  db_currency=2", -1, 0, 0},
        // No currency, no result, or something behind them.
        {" kdatabase=8 return=1 ", -1, 0, 0},
        {" kdatabase=8  db_currency=2 ", -1, 0, 0},
        {" return=1  db_currency=2 kkey=3 ", -1, 0, 0},
        {" return=1  db_currency= ", -1, 0, 0},
        {" return=x  db_currency=2 ", -1, 0, 0},
        {"", -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tio_text_result(c.text, int(std::strlen(c.text)), &result, &currency), c.body);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(currency, c.currency);
        Records back;
        TioParsedText p;
        tio_parse_text_into(c.text, int(std::strlen(c.text)), back.view(), p);
        EXPECT_EQ(p.trailer_seen, c.body >= 0);
    }
}

}  // namespace

// The record plans (each record's keys unrolled at compile time) against the
// general steps they stand in for: random records (texts holding quotes,
// blanks, zeros and key names; random numbers and command codes), written
// both ways under random bounds, and random texts (the writer's, then cut,
// with bytes changed, inserted or dropped, keys left out, unknown pairs put
// in) read both ways into records holding the same random bytes. The bytes
// written, the records read and everything else read must be the same.
TEST(TextRecord, ThePlansWriteAndReadWhatTheGeneralStepsDo) {
    std::mt19937 random(2112);
    auto below = [&](size_t n) { return size_t(random() % n); };
    const std::vector<std::string> pieces = {"\"",
                                             "\" ",
                                             " ",
                                             "\0",
                                             "0",
                                             "-",
                                             "7",
                                             "x",
                                             "=",
                                             "\" dwc_dial_prefix=\"",
                                             " dwc_data=\"",
                                             "\" dsy_ntp=",
                                             " return=1 ",
                                             " db_currency=2 ",
                                             " dhc_video_allow=1",
                                             " dwc_from_pin=\"",
                                             "\" dhc_site=\"",
                                             "  "};
    auto fill = [&](unsigned char* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(random());
        // Text-like stretches: pieces and letters over most of the record.
        for (size_t at = 0; at < size;) {
            const std::string& p = pieces[below(pieces.size())];
            const size_t n = std::min(p.size() == 0 ? size_t(1) : p.size(), size - at);
            if (below(3) == 0)
                std::memset(bytes + at, below(4) == 0 ? 0 : 'a' + int(below(26)), n);
            else
                std::memcpy(bytes + at, p.data(), n);
            at += n + below(6);
        }
    };
    const char* codes[] = {"VB", "pS", "HS", "BK"};
    const int databases[] = {8, 12, 5, 9};
    for (int round = 0; round < 1500; ++round) {
        Records r;
        fill(reinterpret_cast<unsigned char*>(&r.syspa), sizeof r.syspa);
        fill(reinterpret_cast<unsigned char*>(&r.hard), sizeof r.hard);
        fill(reinterpret_cast<unsigned char*>(&r.wtc), sizeof r.wtc);
        if (below(4) != 0) std::memcpy(r.wtc.dwc_rec_type, codes[below(4)], 3);
        if (below(2) == 0) {
            // Short texts, as most records hold.
            r.wtc.dwc_msg_buffer[below(200)] = '\0';
            r.wtc.dwc_data[below(31)] = '\0';
        }
        const TioRequestNumbers numbers{databases[below(4)], int(below(21)), int(below(5)) - 1,
                                        long(random()) - 1000, long(below(100000))};
        const size_t limit =
            below(4) == 0 ? below(kTioTextMessageSize) : size_t(kTioTextMessageSize - 1);
        std::string planned, general;
        Records r2 = r;
        tio_format_text_into(planned, limit, r.view(), numbers);
        tio_format_text_reference(general, limit, r2.view(), numbers);
        ASSERT_EQ(planned, general) << "round " << round;

        std::string text = planned + " return=" + std::to_string(long(random() % 7) - 3) +
                           "  db_currency=" + std::to_string(below(1000)) + " ";
        switch (below(6)) {
            case 0:
                text.resize(below(text.size() + 1));
                break;
            case 1:
                for (int n = int(below(4)) + 1; n > 0; --n)
                    text[below(text.size())] = pieces[below(pieces.size())].c_str()[0];
                break;
            case 2:
                text.insert(below(text.size()), pieces[below(pieces.size())]);
                break;
            case 3: {
                const size_t at = below(text.size());
                text.erase(at, below(40));
                break;
            }
            case 4:
                text.insert(below(text.size()), " zz_unknown=\"q\" ");
                break;
            default:
                break;
        }
        Records a, b;
        fill(reinterpret_cast<unsigned char*>(&a), sizeof a);
        b = a;
        TioParsedText pa, pb;
        tio_parse_text_into(text.data(), int(text.size()), a.view(), pa);
        tio_parse_text_reference(text.data(), int(text.size()), b.view(), pb);
        ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "round " << round << ": " << text;
        EXPECT_EQ(pa.database, pb.database);
        EXPECT_EQ(pa.command, pb.command);
        EXPECT_EQ(pa.key, pb.key);
        EXPECT_EQ(pa.record, pb.record);
        EXPECT_EQ(pa.replay, pb.replay);
        EXPECT_EQ(pa.result, pb.result);
        EXPECT_EQ(pa.currency, pb.currency);
        EXPECT_EQ(pa.trailer_seen, pb.trailer_seen);
        EXPECT_EQ(pa.server_node_seen, pb.server_node_seen);
        EXPECT_STREQ(pa.server_node, pb.server_node);
        EXPECT_EQ(pa.video_allow_seen, pb.video_allow_seen);
        EXPECT_EQ(pa.video_allow, pb.video_allow);
        EXPECT_EQ(pa.hard_currency_seen, pb.hard_currency_seen);
        EXPECT_EQ(pa.hard_currency, pb.hard_currency);
    }
}
