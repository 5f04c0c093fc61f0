// The pages kept while a paging terminal's line is down: the paging command
// with a recording page driver that fails the pages the test names (and
// keeps them, as the TAP driver keeps a page its line failed). Kept pages go
// in the order they failed, a replay stops at the first that fails again, a
// new page waits behind those that still cannot go, and a transmitter keeps
// a bounded number of pages.
#include "engine/paging/kept_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database/tables/system/wtc.h"
#include "engine/paging/paging_command.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::record;

struct Pager {
    std::vector<std::string> sent;  // every page the driver was given, in order
    std::set<std::string> failing;  // the texts whose call fails
};
Pager g_pager;

class KeptPages : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_pager = Pager{};
        DeviceDrivers d = device_drivers();
        d.send_page = [](_hardware* transmitter, const char* text, const char*, const char*,
                         const char*, long, int, long, int, int, int, long) {
            g_pager.sent.push_back(text);
            if (!g_pager.failing.count(text)) return 0;
            banner_keep_failed_page(transmitter, *db_wtc_record());
            return 1;
        };
        device_drivers_register(d);
        tx = add(record("MOTOR TRNS", "ROOM101", "TX1"), 40);
        ASSERT_NE(tx, nullptr);
    }
    // The line comes back: the port is open (a descriptor of its own, which
    // the fixture's close takes).
    void open_port() { tx->port_handle = dup(pty.device()); }
    // Carries out a "VP" for the transmitter with the text.
    void page(const char* text) {
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->dwc_rec_type, "VP", 2);
        std::memcpy(w->dwc_msg_destin, "BB", 2);
        std::memset(w->dwc_return_node, ' ', sizeof w->dwc_return_node - 1);
        w->dwc_comm_port = uint8_t(tx->port_number);
        w->dwc_record_num = tx->record_number;
        std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "%s", text);
        EXPECT_EQ(banner_paging_command(), kPageHandled);
    }
    using Texts = std::vector<std::string>;

    _hardware* tx = nullptr;
};

TEST_F(KeptPages, KeptPagesGoInTheirOrderAndANewPageWaitsBehindThem) {
    g_pager.failing = {"A", "B"};
    page("A");  // the line is down: the page fails and is kept
    page("B");  // waits behind it without a try: its port is closed
    EXPECT_EQ(g_pager.sent, Texts{"A"});
    EXPECT_TRUE(banner_pages_kept(40));
    EXPECT_EQ(banner_page_again(tx), 0);  // nothing goes on a closed port

    open_port();
    g_pager.failing = {"B"};
    // A goes; B fails again and stops the replay, still first in line.
    EXPECT_EQ(banner_page_again(tx), 1);
    EXPECT_EQ(g_pager.sent, (Texts{"A", "A", "B"}));
    page("C");  // B is tried first, fails again: C waits behind it
    EXPECT_EQ(g_pager.sent, (Texts{"A", "A", "B", "B"}));

    g_pager.failing.clear();
    page("D");  // the line carries again: B, C, then D itself
    EXPECT_EQ(g_pager.sent, (Texts{"A", "A", "B", "B", "B", "C", "D"}));
    EXPECT_FALSE(banner_pages_kept(40));
    EXPECT_EQ(banner_page_again(tx), 0);
    const _wtc* w = db_wtc_record();
    EXPECT_STREQ(w->dwc_msg_buffer, "D");  // the record buffer given back as it was
}

TEST_F(KeptPages, ATransmitterKeepsABoundedNumberOfPagesTheOldestGoing) {
    for (int i = 0; i <= kKeptPages; ++i) {
        const std::string text = "P" + std::to_string(i);
        g_pager.failing.insert(text);
        page(text.c_str());
    }
    EXPECT_EQ(enginetest::count_logged("PAGE DROPPED for TX1: 60 pages wait already (P0)"), 1);
    open_port();
    g_pager.failing.clear();
    g_pager.sent.clear();
    EXPECT_EQ(banner_page_again(tx), kKeptPages);
    ASSERT_EQ(g_pager.sent.size(), size_t(kKeptPages));
    EXPECT_EQ(g_pager.sent.front(), "P1");
    EXPECT_EQ(g_pager.sent.back(), "P60");
}

}  // namespace
