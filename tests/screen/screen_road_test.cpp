// The whole road on a real X server (Xvfb): what the signs draw, read from
// the screen's frame buffer where the window lies, not from the widgets'
// texts. An alert is on the screen when the ticker's or the list sign's
// region holds pixels of the alert's colour; the ticker scrolls, so a
// region is grabbed again until such a frame comes (a bounded wait), and a
// claim that something is not drawn holds for every frame grabbed.
//
// The server is killed with the alert on the screen and started again: the
// alert must be drawn again, in its colours, once the node is served (the
// sync gives the signs the server's display settings, whose text colour can
// be the background's); an alert the operator cleared while the node was
// away must not come back.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "tests/support/fault_proxy.h"
#include "tests/support/x_server.h"
#include "tests/whole_road/whole_road_fixture.h"

namespace {

using namespace wholeroad;

// Colours of the sign palette (COLORREF, 0x00BBGGRR) and the number of
// `tgserver alert --fg/--bg` that names each.
constexpr uint32_t kRed = 255, kYellow = 65535, kGreen = 65280, kBlack = 0;
// Pixels of a colour that a line of text at the signs' size leaves in a
// frame; a stray pixel of a frame or an edge is far below.
constexpr int kGlyphPixels = 150;

// The pixels of the image within a small distance of the colour.
int pixels_of(const QImage& image, uint32_t colour) {
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - r) < 60 && std::abs(qGreen(p) - g) < 60 &&
                std::abs(qBlue(p) - b) < 60)
                ++n;
        }
    return n;
}

class ScreenRoad : public WholeRoad {
  protected:
    void SetUp() override {
        std::string why;
        if (!testsupport::process_x_server(&why)) {
            if (why.find("not installed") != std::string::npos) GTEST_SKIP() << why;
            FAIL() << why;
        }
        WholeRoad::SetUp();
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    }

    // What the screen shows where the widget lies (nothing while the widget
    // is not on the screen).
    static QImage on_screen(QWidget* w) {
        if (!w || !w->isVisible() || w->window()->isMinimized()) return {};
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        QScreen* screen = w->screen();
        return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
    }
    // The widget the alert shows in: the ticker's control or the list.
    QWidget* sign_area(bool list) const {
        if (list) return list_sign() ? static_cast<QWidget*>(list_sign()->list()) : nullptr;
        return ticker() ? static_cast<QWidget*>(ticker()->ticker()) : nullptr;
    }
    // Frames are grabbed until one draws text in the colour; every frame
    // grabbed meanwhile is also looked at for the unwanted colour (never_).
    bool drawn(bool list, uint32_t colour) {
        return await([&] { return pixels_of(frame(list), colour) >= kGlyphPixels; });
    }
    // A frame of the sign, looked at for the unwanted colour.
    QImage frame(bool list) {
        QImage image = on_screen(sign_area(list));
        if (never_ != kBlack) unwanted_ = std::max(unwanted_, pixels_of(image, never_));
        return image;
    }
    void alert_in(const std::string& text, uint32_t colour) {
        tool({"alert", "--db", db_, "--node", kNode, "--text", text, "--slot", "1", "--sound", "N",
              "--fg", std::to_string(colour), "--bg", std::to_string(kBlack)});
    }
    // Connected and synced (the nth time), and the sign's window up.
    void wait_served(bool list, int connection) {
        ASSERT_TRUE(server_logged(std::string("node ") + kNode + ": sync requested", connection))
            << server_.log();
        ASSERT_TRUE(await([&] { return sign_area(list) != nullptr; }));
    }
    int sign_log_count(const std::string& part) const {
        int n = 0;
        for (const std::string& line : dlg_->sign_log()) n += count_of(line, part);
        return n;
    }
    uint32_t never_ = kBlack;  // a colour no frame may draw text in (black: none)
    int unwanted_ = 0;         // the most pixels of that colour in one frame
};

struct Outage {
    const char* name;
    bool list;   // the list sign shows, not the ticker
    int notify;  // the server's LOST_CONNECTION_NOTIFY
};

void PrintTo(const Outage& o, std::ostream* out) {
    *out << o.name;
}

class ScreenOutage : public ScreenRoad, public ::testing::WithParamInterface<Outage> {};

// The alert on the screen, the server killed and started again: the sign
// draws the alert again, in its own colour.
TEST_P(ScreenOutage, TheAlertIsDrawnAgainOnceTheServerIsBack) {
    const Outage o = GetParam();
    server_.kill_with(SIGTERM);
    root_->write("home/tollgar/tollgar.cfg",
                 std::string("HOSTNAME ") + kNode + "\nTGBANNER_ERROR_DELAY_RECONNECT 1" +
                     "\nLOST_CONNECTION_NOTIFY " + std::to_string(o.notify) + "\n");
    if (o.list) {
        ASSERT_NO_FATAL_FAILURE(tool({"display", "--db", db_, "--sign", "list"}));
    }
    ASSERT_TRUE(server_.restart());
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_served(o.list, 1));
    const std::string text = "Shelter in place: r\u00e9union in hall B, away from the windows";
    alert_in(text, kRed);
    ASSERT_TRUE(drawn(o.list, kRed)) << ticker_text();
    ASSERT_TRUE(await([&] { return queued() == 0; }));

    server_.kill_with(SIGKILL);
    if (o.notify) {
        ASSERT_TRUE(ticker_shows("Connection to the server lost")) << ticker_text();
    }
    ASSERT_TRUE(server_.restart());
    ASSERT_NO_FATAL_FAILURE(wait_served(o.list, 2));
    ASSERT_TRUE(await([&] {
        return sign_log_count("shows again what it showed before the server was lost") == 1;
    }));
    EXPECT_TRUE(drawn(o.list, kRed)) << "the sign's text is '" << ticker_text() << "'";
    EXPECT_EQ(played(), (Strings{"name:APP_ACTIVE_THREAT"}));
}

INSTANTIATE_TEST_SUITE_P(Signs, ScreenOutage,
                         ::testing::Values(Outage{"TickerWithTheNotice", false, 1},
                                           Outage{"ListSignWithoutTheNotice", true, 0}),
                         [](const ::testing::TestParamInfo<Outage>& info) {
                             return std::string(info.param.name);
                         });

// An alert cleared while the node is away is not drawn again, not even for
// a moment: from the server's return to the next alert, no frame of the
// ticker holds the cleared alert's colour, and the next alert is drawn.
TEST_F(ScreenRoad, AnAlertClearedWhileTheServerIsAwayIsNotDrawnAgain) {
    // The client reaches the server through a proxy that only forwards: its
    // trace of the node's polls says when the node is quiet.
    testsupport::FaultProxy proxy(server_.port());
    const auto keep_alives = [&] { return count_of(proxy.trace(), " dwc_rec_type=\"BK"); };
    ASSERT_NO_FATAL_FAILURE(start_client(proxy.port()));
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    alert_in("Lockdown: stay in your room, lock the door and keep away from it", kYellow);
    ASSERT_TRUE(drawn(false, kYellow)) << ticker_text();
    ASSERT_TRUE(await([&] { return queued() == 0; }));
    const int texts = ticker_texts();
    const auto listed = servertest::run_tool({"devices", "--db", db_, "--node", kNode});
    const std::string id = std::string(kNode) + "_VIRTL_SIGN_1";
    ASSERT_NE(listed.out.find(id), std::string::npos) << listed.out;

    server_.kill_with(SIGKILL);
    ASSERT_NO_FATAL_FAILURE(
        tool({"send", "--db", db_, "--code", "VB", "--device", id, "--set", "dwc_message_type=2"}));
    ASSERT_TRUE(server_.restart());
    never_ = kYellow;
    ASSERT_NO_FATAL_FAILURE(wait_connected(2));
    // The clear came and was confirmed, and the server answered two more of
    // the node's polls with a keep-alive: the node's quiet pass, where a
    // kept alert would be drawn again, is behind. Every frame till then is
    // looked at.
    ASSERT_TRUE(await([&] {
        frame(false);
        return ticker_texts() == texts + 1 && queued() == 0;
    }));
    const int idle = keep_alives();
    ASSERT_TRUE(await([&] {
        frame(false);
        return keep_alives() >= idle + 2;
    })) << proxy.trace();
    alert_in("All clear: lessons go on as usual", kGreen);
    EXPECT_TRUE(drawn(false, kGreen)) << ticker_text();
    EXPECT_LT(unwanted_, kGlyphPixels);
    // Only the clear and the next alert reached the ticker.
    EXPECT_EQ(ticker_texts(), texts + 2);
    EXPECT_EQ(sign_log_count("shows again what it showed before the server was lost"), 0);
}

}  // namespace
