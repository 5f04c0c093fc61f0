// Message slots: loading a slot from a message, choosing a display slot,
// display limits, finding messages, message numbers, and the run sequences
// sent to signs marked for update.
#include "engine/sign/message_slots.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "engine/state/message_numbers.h"
#include "foundation/strings.h"
#include "messages/message_options.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/slots_fixture.h"
#include "tests/support/fake_alpha_sign.h"

namespace {

using devicetest::calls_of;
using devicetest::drivers;
using devicetest::record;
using slotstest::SlotsTest;

class MessageSlots : public SlotsTest {};

TEST_F(MessageSlots, FifoLookups) {
    _hardware* d = sign("BETA-BRITE", 1);
    EXPECT_EQ(banner_fifo_free_entry(d), 59);
    d->fifo[59].record = 7;
    EXPECT_EQ(banner_fifo_free_entry(d), 58);
    for (int i = 0; i < HARDWARE_FIFO_COUNT; ++i) d->fifo[i].record = 7 + i;
    EXPECT_EQ(banner_fifo_free_entry(d), -1);
    int index = 0;
    EXPECT_EQ(banner_find_fifo_record(30, &index), d);
    EXPECT_EQ(index, 23);
    EXPECT_EQ(banner_find_fifo_record(0, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(banner_find_fifo_record(5, &index), nullptr);
    EXPECT_EQ(banner_has_kind33_slot(d), 0);
    d->display_slots[4].media_kind = 33;
    EXPECT_EQ(banner_has_kind33_slot(d), 0);  // a free slot does not count
    d->display_slots[4].record = 9;
    EXPECT_EQ(banner_has_kind33_slot(d), 1);
}

TEST_F(MessageSlots, LoadCopiesTheMessageIntoTheSlot) {
    _hardware* d = sign("BETA-BRITE", 1);
    string_copy_max(message_options().screen_template_destin[1], "LOBBY", 31);
    const long r = file_message("FIRE DRILL", [](_bann& b) {
        devicetest::put(b.dbn_pin, int(sizeof b.dbn_pin), "1234");
        b.dbn_text2[0] = 'G';
        b.dbn_opt_1436[4] = 'K';
        b.dbn_opt_1436[5] = 3;
        b.dbn_opt_1436[6] = 9;
        b.dbn_opt_1436[7] = 4;
        std::memcpy(b.dbn_code_276, "RT", 3);
        b.dbn_opt_1594[8] = 1;
        b.dbn_opt_1174 = '2';
        b.dbn_num_2624 = 45;
        b.dbn_num_1128 = 77;
        b.dbn_num_2672 = 66;
        b.dbn_num_2684 = 12;
        b.dbn_display_code = 5;
        std::memcpy(b.dbn_sound_options, "TONE 2 ", 8);
    });
    EXPECT_EQ(load_banner_data(d, 2, 6, -1, 99), 0);
    const _board& s = d->display_slots[2];
    EXPECT_EQ(s.record, r);
    EXPECT_EQ(std::string(s.name), "FIRE DRILL                    ");
    EXPECT_EQ(std::string(s.directory).substr(0, 6), "ALERTS");
    EXPECT_EQ(std::string(s.pin), "1234      ");
    EXPECT_EQ(s.text_color, 'G');
    EXPECT_EQ(s.background, 'K');
    EXPECT_EQ(s.background2, 'K');
    EXPECT_EQ(s.zone, 3);
    EXPECT_EQ(s.display_option, 9);
    EXPECT_EQ(s.display_limit, 4);
    EXPECT_EQ(s.display_mode, 'R');
    EXPECT_EQ(s.display_code2, 'T');
    EXPECT_EQ(s.display_byte, 1);
    EXPECT_EQ(s.option_letter, 'C');
    EXPECT_EQ(s.play_time, 45);
    EXPECT_EQ(s.linked, 77);
    EXPECT_EQ(s.parent, 66);
    EXPECT_EQ(s.target_device, 12);
    EXPECT_EQ(s.media_kind, 5);
    EXPECT_EQ(s.sound_index, 2);
    EXPECT_EQ(s.display_code, 6);
    EXPECT_EQ(s.display_key, 99);
    EXPECT_EQ(s.road_632, -1);
    EXPECT_EQ(s.priority, 5);
    EXPECT_EQ(s.priority2, 3);
    EXPECT_EQ(std::string(s.destinations[1]), "LOBBY");
    std::memset(&message_options(), 0, sizeof(message_option_block));
    long now = 0;
    banner_now_dtsec(&now, nullptr);
    EXPECT_EQ(s.start_time, now);
    EXPECT_EQ(s.sort_key, 1999999999 - s.start_time);
    EXPECT_EQ(s.first_start, s.start_time);
    EXPECT_EQ(s.schedule_record, 0);  // not a scheduled kind

    // The media-player menu is media kind 7; a scheduled kind takes the schedule.
    // The event that started it is the current event record.
    _event* e = db_event_record();
    std::memset(e, 0, sizeof *e);
    std::memcpy(e->res_id, "ABC", 4);
    auto* raw = reinterpret_cast<unsigned char*>(e);
    const std::int32_t date_record = 41, value = 42;
    std::memcpy(raw + 96, &date_record, 4);
    std::memcpy(raw + 124, &value, 4);
    raw[132] = 43;
    ASSERT_GE(db_event_add(), 0);
    ASSERT_GT(db_event_getcur(), 0);
    file_message("LUMICASTER MENU", [](_bann& b) {
        devicetest::put(b.dbn_directory, int(sizeof b.dbn_directory), "SYSTEM.DEFAULT");
        std::memcpy(b.dbn_kind, "SC", 3);
    });
    load_banner_data(d, -1, 0, 59, 0);
    EXPECT_EQ(d->fifo[59].media_kind, 7);
    EXPECT_EQ(d->fifo[59].schedule_record, 41);
    EXPECT_EQ(d->fifo[59].schedule_value, 42);
    EXPECT_EQ(d->fifo[59].schedule_byte, 43);
    EXPECT_EQ(d->fifo[59].schedule_flag, 0);  // the engine sets no schedule flag
    // No index outside the arrays is written.
    EXPECT_EQ(load_banner_data(d, 31, 0, -1, 0), -1);
    EXPECT_EQ(load_banner_data(d, -1, 0, 60, 0), -1);
}

TEST_F(MessageSlots, PriorityDurationAndReload) {
    struct Case {
        const char* what;
        int launch;         // launch flag
        long launched_ago;  // seconds before the engine clock
        int hold, duration;
        int priority, slot_duration;
    } cases[] = {
        {"no launch: first priority", 0, 1000, 60, 100, 5, 100},
        {"launch within the hold time", 1, 30, 60, 100, 5, 100},
        {"launch past the hold time", 1, 90, 60, 100, 3, 100},
        {"duration below the hold time", 0, 0, 60, 10, 5, 60},
        {"duration 0 stays", 0, 0, 60, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        banner_free_hardware();
        _hardware* d = sign("BETA-BRITE", 1);
        const long launched = banner_current_time() - c.launched_ago;
        file_message("M", [&](_bann& b) {
            std::snprintf(b.dbn_launch_dtsec, sizeof b.dbn_launch_dtsec, "%11ld", launched);
            b.dbn_num_1204 = c.hold;
            b.dbn_duration = c.duration;
        });
        launch_flag = c.launch;
        load_banner_data(d, 0, 0, -1, 0);
        launch_flag = 0;
        EXPECT_EQ(d->display_slots[0].priority, c.priority);
        EXPECT_EQ(d->display_slots[0].duration, c.slot_duration);
        EXPECT_EQ(d->display_slots[0].hold_time, c.hold);
        if (c.launch) {
            EXPECT_EQ(d->display_slots[0].start_time, launched);
        }
    }

    // A reload moves the start time and sort key, never the priority, the
    // display key or the first start.
    _hardware* d = banner_get_hardware_list();
    const _board before = d->display_slots[0];
    platform::clock_advance_ms(50000);
    db_bann_record()->dbn_limit_1196 = 9;
    load_banner_data(d, 0, 0, -1, 7);
    const _board& after = d->display_slots[0];
    EXPECT_EQ(after.start_time, before.start_time + 50);
    EXPECT_EQ(after.sort_key, before.sort_key - 50);
    EXPECT_EQ(after.priority, before.priority);
    EXPECT_EQ(after.first_start, before.first_start);
    EXPECT_EQ(after.display_key, before.display_key);
}

TEST_F(MessageSlots, PresentationPlayTimeGrowsPerWholeMegabyte) {
    _hardware* d = sign("BETA-BRITE", 1);
    root.write("home/tollgar/multimedia/show.ppt", "");
    ASSERT_EQ(truncate(root.file("home/tollgar/multimedia/show.ppt").c_str(), 5242879), 0);
    struct Case {
        const char* config;
        int media_kind, play, expected;
    } cases[] = {
        {"", 2, 30, 34},                            // 30 + 4 x 1.176 = 34.704
        {"MEDIA_PLAYTIME_EXTRA 2.5\n", 2, 30, 40},  // 30 + 4 x 2.5
        {"MEDIA_PLAYTIME_EXTRA -3\n", 2, 30, 30},   // a negative value counts as 0
        {"", 2, 0, 0},                              // no play time stays none
        {"", 3, 30, 30},                            // not a presentation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        configure(std::string(c.config) +
                  "FIFOISAM /home/tollgar/database/fifoisam\n"
                  "FORWISAM /home/tollgar/database/forwisam\n");
        message_slots_reset_config();
        const long r = file_message("SHOW", [&](_bann& b) {
            b.dbn_display_code = std::uint8_t(c.media_kind);
            b.dbn_num_2624 = c.play;
        });
        ASSERT_GT(add_media_record(r, "SHOW", "/home/tollgar/multimedia/show.ppt"), 0);
        d->display_slots[0] = _board{};
        load_banner_data(d, 0, 0, -1, 0);
        EXPECT_EQ(d->display_slots[0].play_time, c.expected);
    }
}

TEST_F(MessageSlots, ChoosingADisplaySlot) {
    _hardware* d = sign("BETA-BRITE", 1);
    ASSERT_GT(d->slot_count, 2);
    d->min_priority = 5;
    EXPECT_EQ(assign_seq_number(d, 4), -1);  // below the minimum
    d->min_priority = 1;
    EXPECT_EQ(assign_seq_number(d, 0), 0);  // 0 counts as 1: the first free slot
    show(d, 0, 10, 100);
    show(d, 1, 11, 200);
    EXPECT_EQ(assign_seq_number(d, 1), 2);

    // All slots taken: the oldest shown message of the current level goes to
    // the fifo and its slot is the answer.
    for (int i = 2; i < d->slot_count; ++i) show(d, i, 20 + i, 300 + i);
    d->priority_level = 1;
    EXPECT_EQ(assign_seq_number(d, 1), 0);
    EXPECT_EQ(d->display_slots[0].record, 0);
    EXPECT_EQ(d->fifo[59].record, 10);
    EXPECT_TRUE(enginetest::logged("REPLACING SEQ NUMBER 0"));

    // Below the device's level the display limit must make room.
    d->priority_level = 5;
    for (int i = 0; i < d->slot_count; ++i) show(d, i, 40 + i, 300 + i, 5);
    d->display_slots[0].display_limit = 0;
    EXPECT_EQ(assign_seq_number(d, 2), -1);
}

TEST_F(MessageSlots, DisplayLimits) {
    _hardware* d = sign("BETA-BRITE", 1);
    int limit = 0, priority = 0;
    PriorityLowestDisplayLimit(d, &limit, &priority);
    EXPECT_EQ(limit, 30);
    EXPECT_EQ(priority, 1);
    show(d, 0, 10, 100, 4);
    d->display_slots[0].display_limit = 3;
    show(d, 1, 11, 200, 6);
    d->display_slots[1].display_limit = 2;
    show(d, 2, 12, 300, 7);
    d->display_slots[2].display_limit = 2;  // a tie keeps the earlier slot
    d->display_slots[2].display_state = 0;
    PriorityLowestDisplayLimit(d, &limit, &priority);
    EXPECT_EQ(limit, 2);
    EXPECT_EQ(priority, 6);

    // Two shown slots at or below priority 6 reach the limit 2: the first of
    // them goes to the fifo, and the new message may be shown.
    EXPECT_EQ(PriorityMakeRoom(d, 6), 1);
    EXPECT_EQ(d->display_slots[0].record, 0);
    EXPECT_EQ(d->fifo[59].record, 10);
    EXPECT_EQ(d->display_slots[1].record, 11);
    d->display_slots[1].display_limit = 0;
    EXPECT_EQ(PriorityMakeRoom(d, 6), 0);
}

TEST_F(MessageSlots, FindingMessages) {
    _hardware* a = sign("BETA-BRITE", 1);
    _hardware* b = sign("BETA-BRITE", 2);
    show(b, 3, 50, 100);
    b->display_slots[3].linked = 51;
    b->display_slots[3].schedule_record = 9;
    wait(b, 59, 60);
    wait(b, 58, 61);
    b->fifo[58].schedule_record = 8;
    wait(b, 56, 62);  // below a free entry: never reached
    int slot = 0, fifo = 0;
    EXPECT_EQ(recno_find_record(nullptr, 50, &slot), b);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(recno_find_record(nullptr, 51, &slot), b);
    EXPECT_EQ(recno_find_record(a, 50, &slot), nullptr);
    EXPECT_EQ(slot, -1);

    struct Case {
        long record, schedule;
        _hardware* device;
        int slot, fifo;
    } cases[] = {
        {50, 9, b, 3, -1},  {50, 0, b, 3, -1}, {0, 9, b, 3, -1},         {50, 7, nullptr, -1, -1},
        {61, 0, b, -1, 58}, {0, 8, b, -1, 58}, {62, 0, nullptr, -1, -1}, {0, 0, nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + " " + std::to_string(c.schedule));
        EXPECT_EQ(sched_find_record(c.record, c.schedule, &slot, &fifo), c.device);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(fifo, c.fifo);
    }
    EXPECT_TRUE(enginetest::logged("RECORD NOT FOUND 0 0"));
}

TEST_F(MessageSlots, MessageNumbers) {
    banner_message_numbers_reset();
    const long r = file_message("NUMBERED");
    EXPECT_STREQ(report_msgnum(), "");
    char number[12];
    ASSERT_EQ(assign_message_number(number), 0);
    EXPECT_STREQ(number, "1");
    ASSERT_GT(db_bann_setcur(int(r)), 0);
    EXPECT_EQ(std::string(db_bann_record()->dbn_number, 6), "     1");
    EXPECT_STREQ(report_msgnum(), "(msgnum=1) ");
    // The "#msgnum" variable of the message's record.
    _forw* f = db_forw_record();
    ASSERT_GT(db_forw_start(), 0);
    char stream[12];
    std::snprintf(stream, sizeof stream, "%11ld", r);
    EXPECT_STREQ(f->dfw_stream, stream);
    EXPECT_EQ(std::string(f->dfw_name, 7), "#msgnum");
    EXPECT_EQ(std::string(f->dfw_value, 1), "1");
    // A message that has a number keeps it; the variable is not added twice.
    ASSERT_EQ(assign_message_number(number), 0);
    EXPECT_STREQ(number, "1");
    db_bann_record()->dbn_number[5] = ' ';
    ASSERT_EQ(assign_message_number(number), 0);  // lost its number: gets the next
    EXPECT_STREQ(number, "2");
    int variables = 0;
    for (int x = db_forw_start(); x > 0; x = db_forw_next()) ++variables;
    EXPECT_EQ(variables, 1);
    EXPECT_EQ(std::string(f->dfw_value, 1), "2");
}

TEST_F(MessageSlots, CurrentSlot) {
    _hardware* d = sign("BETA-BRITE", 1);
    show(d, 1, 70, 100);
    file_message("ANY");
    BannerSetCurrentSlot(d, 1);
    EXPECT_EQ(d->current_slot, 1);
    EXPECT_EQ(d->current_message, 70);
    // The slot count and above mean no current slot; no slot is read.
    BannerSetCurrentSlot(d, d->slot_count);
    EXPECT_EQ(d->current_slot, d->slot_count);
    EXPECT_EQ(d->current_message, 70);
    // The media-player menu never becomes the current message.
    file_message("LUMICASTER MENU", [](_bann& b) {
        devicetest::put(b.dbn_directory, int(sizeof b.dbn_directory), "SYSTEM.DEFAULT");
    });
    show(d, 2, 71, 100);
    BannerSetCurrentSlot(d, 2);
    EXPECT_EQ(d->current_slot, 2);
    EXPECT_EQ(d->current_message, 70);
}

std::string adaptive_head(int address) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", address);
    return std::string(6, '\x01') + "Z" + hex + "\x02" + "E.SL";
}

TEST_F(MessageSlots, RunSequencesPerFamily) {
    _hardware* beta = sign("BETA-BRITE", 1);
    beta->device_address = 3;
    show(beta, 0, 10, 100);
    show(beta, 1, 11, 300);
    show(beta, 2, 12, 200);
    beta->update = 1;
    char text[128], labels[128];
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0), 0);
    EXPECT_EQ(std::string(text), adaptive_head(3) + "BCA\x04");
    EXPECT_STREQ(labels, "BCA");
    EXPECT_EQ(beta->update, 0);
    EXPECT_EQ(beta->current_slot, 1);
    EXPECT_EQ(beta->current_message, 11);
    // A first slot goes in front; the others stay newest first.
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, 0, 0), 0);
    EXPECT_EQ(std::string(text), adaptive_head(3) + "ABC\x04");
    EXPECT_EQ(beta->current_slot, 0);
    // Waiting, hidden and excluded slots stay out.
    beta->display_slots[0].display_state = 1;
    beta->display_slots[1].display_state = 2;
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0), 0);
    EXPECT_EQ(std::string(text), adaptive_head(3) + "C\x04");
    beta->display_slots[2].sequence_exclude = 1;
    beta->update = 1;
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(beta->update, 0);
    EXPECT_EQ(beta->current_slot, HARDWARE_SLOT_COUNT);  // no current slot
    // Equal start times (whole seconds: one burst of launches): the newest
    // record first, as a record grows with every launch; equal records keep
    // slot order.
    for (int i = 0; i < 3; ++i) show(beta, i, 10 + i, 500);
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0), 0);
    EXPECT_STREQ(labels, "CBA");
    show(beta, 0, 12, 500);
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0), 0);
    EXPECT_STREQ(labels, "ACB");
    show(beta, 0, 10, 500);

    // The extra file: its label after the slots, on request or while its end
    // time runs; never for the Eclipse and A-series kinds.
    beta->extra_file_end = 0;
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0x4000), 0);
    const std::string extra(1, char('A' + beta->slot_count));
    EXPECT_EQ(std::string(text), adaptive_head(3) + extra + "CBA\x04");
    EXPECT_EQ(std::string(labels), extra + "CBA");
    beta->extra_file_end = 1;
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0), 0);
    EXPECT_EQ(std::string(labels), extra + "CBA");
    _hardware* eclipse = sign("ALPHAECLIP", 2);
    show(eclipse, 0, 20, 100);
    EXPECT_EQ(update_seq_numbers_inline(text, labels, eclipse, -1, 0x4000), 0);
    EXPECT_STREQ(labels, "A");

    _hardware* cell = sign("COLOR-CELL", 3);
    cell->slot_count = 13;
    show(cell, 0, 30, 100);
    show(cell, 12, 31, 200);
    EXPECT_EQ(update_seq_numbers_inline(text, labels, cell, -1, 0), 0);
    EXPECT_EQ(std::string(text),
              "\x04"
              "12"
              "0\r");
    EXPECT_STREQ(labels, "120");

    _hardware* prolite = sign("PROL TCII ", 4);
    show(prolite, 0, 40, 100);
    show(prolite, 1, 41, 200);
    EXPECT_EQ(update_seq_numbers_inline(text, labels, prolite, -1, 0x4000), 0);
    EXPECT_EQ(std::string(text), "\x1bQI10");
    EXPECT_STREQ(labels, "I10");
    EXPECT_EQ(update_seq_numbers_inline(text, labels, prolite, -1, 0), 0);
    EXPECT_EQ(std::string(text), "\x1bQ10");

    _hardware* ticker = sign("VIRTL SIGN", 5);
    show(ticker, 1, 50, 100);
    EXPECT_EQ(update_seq_numbers_inline(text, labels, ticker, -1, 0), 0);
    EXPECT_STREQ(text, "1");

    // A slot without a start time ends the sequence.
    show(cell, 5, 32, 0);
    EXPECT_EQ(update_seq_numbers_inline(text, labels, cell, -1, 0), 0);
    EXPECT_EQ(std::string(text),
              "\x04"
              "12"
              "0\r");
}

TEST_F(MessageSlots, SignsMarkedForUpdateGetTheirSequence) {
    _hardware* beta = sign("BETA-BRITE", 1);  // sent even when no slot is shown
    _hardware* ticker = sign("VIRTL SIGN", 2);
    show(ticker, 1, 100, 50);
    _hardware* hx = sign(" HX       ", 3);
    show(hx, 0, 100, 50);
    _hardware* idle = sign(" HX       ", 4);  // not marked
    show(idle, 0, 100, 50);
    _hardware* exl = sign("EXL-3000  ", 5);
    show(exl, 0, 100, 50);
    for (_hardware* d : {beta, ticker, hx, exl}) d->update = 1;
    exl->check_time = int32_t(banner_update_current_time() + 10);

    EXPECT_EQ(update_seq_numbers(nullptr), 0);
    EXPECT_EQ(calls_of("banb"), std::vector<std::string>{""});
    EXPECT_EQ(calls_of("virtual"), std::vector<std::string>{"1"});
    EXPECT_EQ(calls_of("node"), std::vector<std::string>{"\x1bQ0"});
    EXPECT_EQ(beta->update + ticker->update + hx->update, 0);
    EXPECT_EQ(exl->update, 1);  // left as it is until its check time

    // A pushed-inbox page gets its page written again.
    _hardware* inbox = add(record("PUSH INBOX", "ROOM101", "INBOX"), 6);
    inbox->update = 1;
    drivers().calls.clear();
    update_seq_numbers(inbox);
    EXPECT_EQ(calls_of("page").size(), 1u);
    EXPECT_EQ(inbox->update, 0);
    EXPECT_EQ(inbox->last_refresh, banner_current_time());
}

// The road of a run sequence to a real line: an Alpha sign on the pty that
// stands in for COM1, its slots loaded from filed messages, and the sequence
// refresh writing the frame through the engine's own Alpha driver.
TEST_F(MessageSlots, AnAlphaSignOnItsLineGetsTheRunSequenceFrame) {
    enginetest::reset_device_drivers();  // the sign families' own writers
    _hard rec = record("ALPHA215C ", "ROOM101", "LOBBY SIGN");
    std::memcpy(rec.atch_dev_adr, "05", 3);
    _hardware* d = add(rec, 1);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->slot_count, 10);
    ASSERT_GE(BannerOpenPort(d, 1), 0);
    testsupport::FakeAlphaSign alpha(pty);
    alpha.frames();  // whatever the opening wrote

    const long launched[] = {1000, 3000, 2000};
    launch_flag = 1;
    for (int i = 0; i < 3; ++i) {
        file_message(("MESSAGE " + std::to_string(i)).c_str(), [&](_bann& b) {
            std::snprintf(b.dbn_launch_dtsec, sizeof b.dbn_launch_dtsec, "%11ld", launched[i]);
        });
        ASSERT_EQ(load_banner_data(d, i, 0, -1, 0), 0);
    }
    launch_flag = 0;
    d->update = 1;
    update_seq_numbers(d);
    ASSERT_TRUE(alpha.wait_frames(1, 5000));
    const auto frames = alpha.frames_with("E.SL");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].text,
              "Z05\x02"
              "E.SLBCA");
    EXPECT_EQ(frames[0].at_ms, platform::clock_monotonic_ms());  // the fake clock's time
    EXPECT_EQ(d->current_slot, 1);
}

}  // namespace
