// Message slots, the fifo and the run sequences sent to signs marked for update.
#include "engine/message_slots.h"

#include <string>

#include "engine/device_ports.h"
#include "engine/ip_functions.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::calls_of;
using devicetest::drivers;
using devicetest::record;

class MessageSlots : public devicetest::DeviceTest {
  protected:
    _hardware* sign(const char* kind, int number) {
        _hardware* d = add(record(kind, "ROOM101", "SIGN"), number);
        d->update = 0;
        return d;
    }
    static void show(_hardware* d, int slot, int started) {
        d->display_slots[slot].record = 100 + slot;
        d->display_slots[slot].shown_at = started;
    }
};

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
    d->display_slots[4].kind = 33;
    EXPECT_EQ(banner_has_kind33_slot(d), 0);  // a free slot does not count
    d->display_slots[4].record = 9;
    EXPECT_EQ(banner_has_kind33_slot(d), 1);
}

TEST_F(MessageSlots, RunSequenceIsNewestFirstInTheFamilysForm) {
    _hardware* beta = sign("BETA-BRITE", 1);
    beta->device_address = 3;
    show(beta, 0, 100);
    show(beta, 1, 300);
    show(beta, 2, 200);
    beta->update = 1;
    char text[128], labels[128];
    const std::string head = std::string(6, '\x01') +
                             "Z03\x02"
                             "E.SL";
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, -1, 0), 0);
    EXPECT_EQ(std::string(text), head + "BCA\x04");
    EXPECT_STREQ(labels, "BCA");
    EXPECT_EQ(beta->update, 0);
    // A first slot goes in front; the others stay newest first.
    EXPECT_EQ(update_seq_numbers_inline(text, labels, beta, 0, 0), 0);
    EXPECT_EQ(std::string(text), head + "ABC\x04");

    _hardware* cell = sign("COLOR-CELL", 2);
    cell->slot_count = 13;
    show(cell, 0, 100);
    show(cell, 12, 200);
    EXPECT_EQ(update_seq_numbers_inline(text, nullptr, cell, -1, 0), 0);
    EXPECT_STREQ(text,
                 "\x04"
                 "12"
                 "0\r");

    _hardware* empty = sign(" HX       ", 3);
    empty->update = 1;
    EXPECT_EQ(update_seq_numbers_inline(text, labels, empty, -1, 0), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(empty->update, 0);
}

TEST_F(MessageSlots, SignsMarkedForUpdateGetTheirSequence) {
    _hardware* beta = sign("BETA-BRITE", 1);  // sent even when no slot is shown
    _hardware* ticker = sign("VIRTL SIGN", 2);
    show(ticker, 1, 50);
    _hardware* hx = sign(" HX       ", 3);
    show(hx, 0, 50);
    _hardware* idle = sign(" HX       ", 4);  // not marked
    show(idle, 0, 50);
    _hardware* exl = sign("EXL-3000  ", 5);
    show(exl, 0, 50);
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

}  // namespace
