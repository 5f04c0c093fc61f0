// The device-kind table and its code/index conversions. The number columns are
// checked against the range rules they were laid down by, so a row typed wrong
// in the table shows up here.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_predicates.h"
#include "tests/devices/kind_rows.h"

namespace {

using devicetest::rows_of;

const std::set<int> kBlankRows = {0, 1, 55, 291, 297, 298, 319, 320, 336};

TEST(DeviceKindTable, CodesAreTenCharactersAndUniqueApartFromPlaceholders) {
    std::set<std::string> seen;
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        const std::string code = device_kind_table[k].code;
        ASSERT_NE(device_kind_table[k].description, nullptr) << k;
        if (k == DEVICE_KIND_SEARCH_END) {
            EXPECT_EQ(code, "");
            EXPECT_STREQ(device_kind_table[k].description, "");
            continue;
        }
        EXPECT_EQ(code.size(), 10u) << k;
        if (kBlankRows.count(k)) {
            EXPECT_EQ(code, std::string(10, ' ')) << k;
            continue;
        }
        EXPECT_NE(code, std::string(10, ' ')) << k;
        EXPECT_TRUE(seen.insert(code).second) << "duplicate code at " << k;
    }
}

TEST(DeviceKindTable, EverySearchableKindRoundTrips) {
    char buffer[11];
    for (int k = 0; k < DEVICE_KIND_SEARCH_END; ++k) {
        const char* code = device_kind_table[k].code;
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_STREQ(HardwareKindCode(buffer, k), code) << k;
        EXPECT_STREQ(buffer, code) << k;
        EXPECT_STREQ(HardwareKindCode(nullptr, k), code) << k;
        const unsigned expected = kBlankRows.count(k) ? 0u : static_cast<unsigned>(k);
        EXPECT_EQ(HardwareKindIndex(code), expected) << k;
        // Without its trailing blanks the code still finds the row.
        std::string trimmed = code;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        EXPECT_EQ(HardwareKindIndex(trimmed.c_str()), expected) << k;
        // Anything after the tenth character is cut off before the search.
        EXPECT_EQ(HardwareKindIndex((std::string(code) + "XYZ").c_str()), expected) << k;
    }
}

TEST(DeviceKindTable, IndexOnlyRowsAreNotFoundByCode) {
    char buffer[11] = "junk";
    for (int k = DEVICE_KIND_SEARCH_END; k < DEVICE_KIND_COUNT; ++k) {
        EXPECT_EQ(HardwareKindIndex(device_kind_table[k].code), 0u) << k;
        std::strcpy(buffer, "junk");
        EXPECT_STREQ(HardwareKindCode(buffer, k), "") << k;
        EXPECT_STREQ(buffer, "") << k;
    }
    for (int k : {-1, -1000, DEVICE_KIND_COUNT, 100000}) {
        std::strcpy(buffer, "junk");
        EXPECT_STREQ(HardwareKindCode(buffer, k), "");
        EXPECT_STREQ(buffer, "");
        EXPECT_STREQ(HardwareKindCode(nullptr, k), "");
    }
}

TEST(DeviceKindTable, CodeSearchEdgeCases) {
    EXPECT_EQ(HardwareKindIndex("PAGER"), 300u);
    EXPECT_EQ(HardwareKindIndex("PAGER     "), 300u);
    EXPECT_EQ(HardwareKindIndex("VIRTL SIGN"), 136u);
    EXPECT_EQ(HardwareKindIndex("VIRTL PAGE"), 314u);
    EXPECT_EQ(HardwareKindIndex(" HX"), 130u);
    EXPECT_EQ(HardwareKindIndex("HX"), 0u);
    EXPECT_EQ(HardwareKindIndex(""), 0u);
    EXPECT_EQ(HardwareKindIndex("          "), 0u);
    EXPECT_EQ(HardwareKindIndex(nullptr), 0u);
    EXPECT_EQ(HardwareKindIndex("LG COM0"), 0u);
    EXPECT_EQ(HardwareKindIndex("virtl sign"), 0u);
    EXPECT_EQ(HardwareKindIndex("TAP BRIDGE"), 0u);
    char buffer[11];
    EXPECT_STREQ(HardwareKindCode(buffer, 339), "COLOR-CELL");
    EXPECT_STREQ(HardwareKindCode(buffer, 340), "");
    EXPECT_STREQ(HardwareKindCode(buffer, 386), "");
}

// A sample of rows, the ones with leading blanks and odd descriptions among them.
TEST(DeviceKindTable, SampleRowsHoldTheirCodeAndDescription) {
    struct Row {
        int kind;
        const char* code;
        const char* description;
    };
    const Row rows[] = {
        {0, "          ", ""},
        {1, "          ", "Sign Start"},
        {2, "BETA-BRITE", "Beta Brite SN"},
        {23, "ASERIESRED", "AMS A-Series Red SN"},
        {33, " DAK GAL  ", "Daktronics Galaxy"},
        {55, "          ", "unused    "},
        {61, "CAM USB   ", "Camera Lumicaster"},
        {113, "CAM VIVO R", "Camera Vivotek RTSP"},
        {118, "DIGITALS  ", "Digitial Signage"},
        {130, " HX       ", " HX Model Signs"},
        {136, "VIRTL SIGN", "Vantrel"},
        {148, " MPCTVC   ", " Lumicaster TVC"},
        {149, " MPVIRTUAL", " Lumicaster Virtual"},
        {165, "DUCT  DETC", "Duct Detector"},
        {200, "VOICEINOUT", "Voice Port In & Out"},
        {210, "DAH TRUNK ", "DAHDI Trunk   "},
        {213, "H323 TRUNK", "H323 Trunk  "},
        {265, " S232 OUT ", "Ascii Sign"},
        {266, " S232 OUTH", "Ascii Sign HW/Flow"},
        {278, " OOR FILT ", "Door Match Filter"},
        {290, " EMOTE APL", "Remote Appliance"},
        {297, "          ", "tran      "},
        {300, "PAGER     ", "Vibrating Pager"},
        {314, "VIRTL PAGE", "Virtual Pager"},
        {329, "BUTTON 3  ", "Wireless 3 Button (dual press)"},
        {338, "BETA--TEST", "BetaBrite Test"},
        {339, "COLOR-CELL", "Color Cell"},
        {341, "LG COM0   ", "LG COM0"},
        {379, "RS232 COM0", "RS322 COM0"},
        {381, "FORKED PID", "Forked PID"},
        {385, "CONTACT OU", "Contact Out"},
        {386, "TAP BRIDGE", "Tap Bridge"},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(device_kind_table[r.kind].code, r.code) << r.kind;
        EXPECT_STREQ(device_kind_table[r.kind].description, r.description) << r.kind;
    }
}

int expected_value(const std::vector<std::pair<int, std::string>>& rules, int kind) {
    for (const auto& [value, rows] : rules) {
        for (int k : rows_of(rows))
            if (k == kind) return value;
    }
    return 0;
}

// Each named kind is the row whose code it names: a constant typed with the
// wrong number, or a row that moved, shows up here. Codes are the table's own
// ten characters, so a row reached by index only (381) is checked the same way.
TEST(DeviceKindTable, NamedKindsAreTheRowsOfTheirCodes) {
    const struct {
        const char* name;
        int kind;
        const char* code;
    } named[] = {
        {"none", kinds::none, "          "},
        {"beta_brite", kinds::beta_brite, "BETA-BRITE"},
        {"alpha_big_dot", kinds::alpha_big_dot, "ALPHA BIG "},
        {"alpha_320c", kinds::alpha_320c, "ALPHA320C "},
        {"alpha_ppd", kinds::alpha_ppd, "ALPHA PPD "},
        {"alpha_4080c", kinds::alpha_4080c, "ALPHA4080C"},
        {"alpha_4240c", kinds::alpha_4240c, "ALPHA4240C"},
        {"alpha_7080c", kinds::alpha_7080c, "ALPHA7080C"},
        {"alpha_7200c", kinds::alpha_7200c, "ALPHA7200C"},
        {"alpha_eclipse", kinds::alpha_eclipse, "ALPHAECLIP"},
        {"alpha_a_series", kinds::alpha_a_series, "ASERIES   "},
        {"alpha_a_series_red", kinds::alpha_a_series_red, "ASERIESRED"},
        {"alpha_clock", kinds::alpha_clock, "ALPHACLOCK"},
        {"alpha_time", kinds::alpha_time, "ALPHA TIME"},
        {"rcd_880", kinds::rcd_880, "RC880     "},
        {"and_ip_speaker_sign", kinds::and_ip_speaker_sign, "AND IP SGN"},
        {"and_ip_speaker", kinds::and_ip_speaker, "AND IP SPK"},
        {"algo_speaker", kinds::algo_speaker, "ALGO SPKR "},
        {"algo_sign_speaker", kinds::algo_sign_speaker, "ALGO SNSP "},
        {"snom_pa1_speaker", kinds::snom_pa1_speaker, "SNOM PA1  "},
        {"pa_ip_sip", kinds::pa_ip_sip, "PA IP SIP "},
        {"toa_ip_sip", kinds::toa_ip_sip, "TOA IP SIP"},
        {"and_ip_button", kinds::and_ip_button, "AND IP BN "},
        {"and_ip_contact_in", kinds::and_ip_contact_in, "AND IP IN "},
        {"and_ip_contact_out", kinds::and_ip_contact_out, "AND IP OUT"},
        {"rss_feed_in", kinds::rss_feed_in, "RSS FEEDI "},
        {"rss_feed_out", kinds::rss_feed_out, "RSS FEEDO "},
        {"epson_projector", kinds::epson_projector, "EPSON PROJ"},
        {"camera_http", kinds::camera_http, "CAMERA    "},
        {"camera_usb", kinds::camera_usb, "CAM USB   "},
        {"camera_vivotek_rtsp", kinds::camera_vivotek_rtsp, "CAM VIVO R"},
        {"axis_speaker", kinds::axis_speaker, "AXIS SPEAK"},
        {"cyberdata_speaker", kinds::cyberdata_speaker, "CYBERD SPK"},
        {"brightsign", kinds::brightsign, "BRIGHTSIGN"},
        {"qrv_digital_sign", kinds::qrv_digital_sign, "QRV DS GEN"},
        {"magicinfo", kinds::magicinfo, "MAGICINFO "},
        {"magicinfo_ticker", kinds::magicinfo_ticker, "MAGICINFOT"},
        {"navori", kinds::navori, "NAVORI    "},
        {"onelan", kinds::onelan, "ONELAN    "},
        {"ryarc", kinds::ryarc, "RYARC     "},
        {"signagelive", kinds::signagelive, "SIGN LIVE "},
        {"ea_cap_out", kinds::ea_cap_out, "EA-CAP OUT"},
        {"ea_cap_in", kinds::ea_cap_in, "EA-CAP IN "},
        {"prolite_xp2020", kinds::prolite_xp2020, "PRXP 2020 "},
        {"prolite_xp3014", kinds::prolite_xp3014, "PRXP 3014 "},
        {"prolite_sunbuster", kinds::prolite_sunbuster, "SUNBUSTER "},
        {"prolite_react", kinds::prolite_react, "PROL REACT"},
        {"virtual_sign", kinds::virtual_sign, "VIRTL SIGN"},
        {"file_monitor", kinds::file_monitor, "FILE MONTR"},
        {"hot_key_pc", kinds::hot_key_pc, "WHOTKEY   "},
        {"two_way_radio", kinds::two_way_radio, "MMRADIO   "},
        {"fire_panel_evac_sip", kinds::fire_panel_evac_sip, "MMFIRESIP "},
        {"fire_panel_evac_and_sip", kinds::fire_panel_evac_and_sip, "MMFIREAND "},
        {"fire_panel_evac", kinds::fire_panel_evac, "MMFIRE    "},
        {"lumicaster", kinds::lumicaster, "MMPC      "},
        {"lumicaster_ticker", kinds::lumicaster_ticker, "MMVANTREL "},
        {"lumicaster_mobile", kinds::lumicaster_mobile, "MMPCMOBILE"},
        {"lumicaster_tvc", kinds::lumicaster_tvc, " MPCTVC   "},
        {"lumicaster_virtual", kinds::lumicaster_virtual, " MPVIRTUAL"},
        {"lumicaster_keypad", kinds::lumicaster_keypad, "MMKEYPAD  "},
        {"push_inbox", kinds::push_inbox, "PUSH INBOX"},
        {"browser_sign", kinds::browser_sign, "BROWSSIGNF"},
        {"browser_sign_ticker", kinds::browser_sign_ticker, "BROWSSIGNT"},
        {"operator_console", kinds::operator_console, "OPERATOR C"},
        {"acu", kinds::acu, "ACU       "},
        {"secondary_server", kinds::secondary_server, "SECONDARY "},
        {"door_controller", kinds::door_controller, "ADC       "},
        {"school_messenger_sftp", kinds::school_messenger_sftp, "SCHLM SFTP"},
        {"sound_card", kinds::sound_card, "SOUNDCARD "},
        {"sip_phone", kinds::sip_phone, "SIP IP    "},
        {"video_sip_phone", kinds::video_sip_phone, "VSIP IP   "},
        {"aiphone_closure_in", kinds::aiphone_closure_in, "AIPHONECCI"},
        {"aiphone_closure_out", kinds::aiphone_closure_out, "AIPHONECCO"},
        {"wired_contact_in", kinds::wired_contact_in, "WIRED CC  "},
        {"wired_contact_out", kinds::wired_contact_out, "WIRED CC O"},
        {"wired_relay_in", kinds::wired_relay_in, "WIRED DR I"},
        {"wired_relay_out", kinds::wired_relay_out, "WIRED DR  "},
        {"iboot", kinds::iboot, "DR IBOOT  "},
        {"ipio2_in", kinds::ipio2_in, "DR IPIO2 I"},
        {"ipio2_in_toggle", kinds::ipio2_in_toggle, "DR IPIO2 T"},
        {"ipio2_out", kinds::ipio2_out, "DR IPIO2 O"},
        {"ipio8_in", kinds::ipio8_in, "DR IPIO8 I"},
        {"ipio8_in_toggle", kinds::ipio8_in_toggle, "DR IPIO8 T"},
        {"ipio8_out", kinds::ipio8_out, "DR IPIO8 O"},
        {"ipio16_in", kinds::ipio16_in, "DR IPIO16I"},
        {"ipio16_in_toggle", kinds::ipio16_in_toggle, "DR IPIO16T"},
        {"ipio16_out", kinds::ipio16_out, "DR IPIO16O"},
        {"avigilon_door", kinds::avigilon_door, "DD AVIDACM"},
        {"avigilon_contact_in", kinds::avigilon_contact_in, "DD AVIIACM"},
        {"avigilon_contact_out", kinds::avigilon_contact_out, "DD AVIOACM"},
        {"moxa_digital_in", kinds::moxa_digital_in, "DD MOXAIN "},
        {"moxa_digital_in_toggle", kinds::moxa_digital_in_toggle, "DD MOXAINT"},
        {"moxa_digital_out", kinds::moxa_digital_out, "DD MOXAOUT"},
        {"moxa_relay_in", kinds::moxa_relay_in, "DR MOXAIN "},
        {"moxa_relay_in_toggle", kinds::moxa_relay_in_toggle, "DR MOXAINT"},
        {"moxa_relay_out", kinds::moxa_relay_out, "DR MOXAOUT"},
        {"mobile_radio_control", kinds::mobile_radio_control, "WIRED CC M"},
        {"sound_meter_ms6701", kinds::sound_meter_ms6701, "SOUND 6701"},
        {"sound_meter_ip_speaker", kinds::sound_meter_ip_speaker, "SOUND IPS "},
        {"mutualink", kinds::mutualink, "MUTUALINK "},
        {"rapid_response", kinds::rapid_response, "RAPIDRESP "},
        {"xml_input", kinds::xml_input, "XML       "},
        {"rs232_input", kinds::rs232_input, "RS232 IN  "},
        {"rs232_input_flow", kinds::rs232_input_flow, "RS232 IN H"},
        {"fire_panel_input", kinds::fire_panel_input, "FIREP IN  "},
        {"fire_panel_input_flow", kinds::fire_panel_input_flow, "FIREP IN H"},
        {"line_printer", kinds::line_printer, "PRINT OUT "},
        {"line_printer_flow", kinds::line_printer_flow, "PRINT OUTH"},
        {"external_strobe", kinds::external_strobe, "EXTN STROB"},
        {"shooter_detection", kinds::shooter_detection, "SHOOTER DT"},
        {"remote_appliance", kinds::remote_appliance, " EMOTE APL"},
        {"jtech_transmitter", kinds::jtech_transmitter, "JTECH TRN "},
        {"tap_terminal_single", kinds::tap_terminal_single, "MOTOR TRNS"},
        {"tap_terminal_multiple", kinds::tap_terminal_multiple, "MOTOR TRNM"},
        {"pocsag_transmitter", kinds::pocsag_transmitter, "POCSAG TRN"},
        {"tnpp_transmitter", kinds::tnpp_transmitter, "TNPP      "},
        {"vocera_badge", kinds::vocera_badge, "VOCERA BDG"},
        {"virtual_pager", kinds::virtual_pager, "VIRTL PAGE"},
        {"dial_out_modem", kinds::dial_out_modem, "DIAL OUT  "},
        {"tap_input_modem", kinds::tap_input_modem, "TAP MODEM "},
        {"tap_input_direct", kinds::tap_input_direct, "TAP DIRECT"},
        {"echostream_receiver", kinds::echostream_receiver, "ECHOS RECV"},
        {"echostream_en6040", kinds::echostream_en6040, "ECHOS 6040"},
        {"echostream_en6080", kinds::echostream_en6080, "ECHOS 6080"},
        {"fa403_receiver", kinds::fa403_receiver, "FA403 RECV"},
        {"wireless_button_1", kinds::wireless_button_1, "BUTTON 1  "},
        {"wireless_button_4", kinds::wireless_button_4, "BUTTON 4  "},
        {"wireless_temp_sensor", kinds::wireless_temp_sensor, "EN1752    "},
        {"ppp_dial_in", kinds::ppp_dial_in, "PPP DIALIN"},
        {"beta_brite_test", kinds::beta_brite_test, "BETA--TEST"},
        {"color_cell", kinds::color_cell, "COLOR-CELL"},
        {"forked_pid", kinds::forked_pid, "FORKED PID"},
    };
    std::set<int> rows;
    for (const auto& n : named) {
        ASSERT_GE(n.kind, 0) << n.name;
        ASSERT_LT(n.kind, DEVICE_KIND_COUNT) << n.name;
        EXPECT_STREQ(device_kind_table[n.kind].code, n.code) << n.name;
        EXPECT_TRUE(rows.insert(n.kind).second) << "two names for row " << n.kind;
    }
}

TEST(DeviceKindTable, GeometryColumns) {
    struct Geometry {
        const char* rows;
        int height, width, picture_width, memory;
    };
    const Geometry geometry[] = {
        {"2", 7, 80, 0, 5479},
        {"3", 7, 80, 0, 30032},
        {"4", 7, 80, 0, 25479},
        {"5", 7, 80, 0, 25000},
        {"6", 7, 0, 0, 5479},
        {"7-10", 7, 0, 0, 27000},
        {"11", 16, 0, 0, 5984},
        {"12-16", 16, 0, 120, 27500},
        {"17-20", 24, 0, 120, 90000},
        {"21-23", 16, 0, 120, 900000},
        {"24", 24, 0, 0, 90000},
        {"26", 7, 83, 0, 0},
        {"27", 7, 71, 0, 0},
        {"28", 7, 95, 0, 0},
        {"130,131,133-135", 7, 80, 0, 0},
        {"132", 7, 120, 0, 0},
        {"338", 7, 0, 8, 8192},
    };
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        Geometry want{"", 0, 0, 0, 0};
        for (const Geometry& g : geometry)
            for (int r : rows_of(g.rows))
                if (r == k) want = g;
        const device_kind_row& row = device_kind_table[k];
        EXPECT_EQ(row.height_dots, want.height) << k;
        EXPECT_EQ(row.width_dots, want.width) << k;
        EXPECT_EQ(row.picture_width_dots, want.picture_width) << k;
        EXPECT_EQ(row.memory_bytes, want.memory) << k;
    }
}

TEST(DeviceKindTable, SlotCapacityAndClassColumns) {
    const std::vector<std::pair<int, std::string>> slots = {
        {10, "2,6-8,11,26-31,34-51,339"},
        {20, "3,5,9-10,24"},
        {532, "12-23"},
        {266, "338"},
        {16, "203-208,210-213"},
        {24, "130-135"},
        {26, "4,136-143,145-152,157-158,253-254"},
        {30, "32-33,52-55,117-129,154-155"},
    };
    const std::vector<std::pair<int, std::string>> capacity = {
        {512, "2-24,26-143,145-155,161,209,253-254,339,381-386"},
        {256, "338"},
        {350, "302,305,307-314"},
        {120, "306"},
        {1, "144,214-239,327"},
        {2, "328,331-333"},
        {3, "329"},
        {4, "330,334-335"},
    };
    const std::vector<std::pair<int, std::string>> classes = {
        {1, "2-25,34-41,44,131-135"},
        {2, "145-148"},
        {3, "164-192,195-196"},
        {4, "56-113"},
        {5, "49-51,144,214-239"},
        {6, "136"},
        {7, "299,301-312"},
        {8, "199-200,211"},
        {9, "206-208"},
        {10, "141-143"},
        {11, "42-43,45-48,115-116"},
        {12, "275"},
        {14, "52-53"},
        {15, "241"},
        {16, "157-158"},
        {17, "128-129"},
        {18, "276"},
        {19, "290"},
        {20, "261-264,279,289"},
        {21, "117-127"},
        {22, "257-258"},
        {23, "259"},
        {24, "163"},
        {25, "151-152"},
        {26, "54"},
        {27, "280-282"},
        {28, "255-256"},
        {29, "283-284"},
        {30, "285-286"},
        {31, "287-288"},
        {32, "327-335"},
        {33, "321-324"},
        {34, "162"},
        {35, "160"},
        {36, "254"},
        {37, "159"},
        {38, "161"},
        {39, "242-252"},
        {40, "277"},
        {41, "278"},
        {42, "193-194"},
    };
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        EXPECT_EQ(device_kind_table[k].slot_field, expected_value(slots, k)) << k;
        EXPECT_EQ(device_kind_table[k].capacity, expected_value(capacity, k)) << k;
        EXPECT_EQ(device_kind_table[k].kind_class, expected_value(classes, k)) << k;
    }
    // Class 0 is given as its own list: every row is in it or in exactly one other class.
    std::set<int> class0;
    for (int k : rows_of("0-1,26-33,55,114,130,137-140,149-150,153-156,197-198,201-205,209-210,"
                         "212-213,240,253,260,265-274,291-298,300,313-320,325-326,336-386"))
        class0.insert(k);
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        int lists = class0.count(k) ? 1 : 0;
        for (const auto& rule : classes)
            for (int r : rows_of(rule.second)) lists += r == k;
        EXPECT_EQ(lists, 1) << k;
    }
}

// The kinds a family module adds beyond the table: found by their code as a
// table row is, a sign when added as one, and refused where their code would
// make another kind's lookup give the wrong row. The kinds stay added for
// the rest of the program, so each case uses codes of its own.
TEST(AddedDeviceKinds, AnAddedKindIsFoundByItsCodeBeyondTheTable) {
    const device_kind_row sign{"ADDED SIGN", "Added sign", 7, 96, 0, 0, 12, 512, 0};
    const unsigned kind = device_kind_add(sign, true);
    ASSERT_GE(kind, unsigned(DEVICE_KIND_COUNT));
    EXPECT_EQ(HardwareKindIndex("ADDED SIGN"), kind);
    char code[11] = {};
    EXPECT_EQ(HardwareKindIndexOfField("ADDED SIGN", 10, code), kind);
    EXPECT_STREQ(code, "ADDED SIGN");
    EXPECT_STREQ(HardwareKindCode(nullptr, int(kind)), "ADDED SIGN");
    const device_kind_row* row = device_kind_row_of(int(kind));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->slot_field, 12);
    EXPECT_EQ(row->width_dots, 96);
    EXPECT_TRUE(device_kind_added_sign(int(kind)));
    EXPECT_TRUE(HardwareIsSign("ADDED SIGN"));
    EXPECT_FALSE(HardwareIsSign("ADDED SIGN "));  // the predicates take the exact code
    // The same kind again is the same kind; another kind takes the next index.
    EXPECT_EQ(device_kind_add(sign, true), kind);
    const unsigned input = device_kind_add({"ADDED IN  ", "Added input", 0, 0, 0, 0, 0, 0, 0}, false);
    EXPECT_EQ(input, kind + 1);
    EXPECT_FALSE(device_kind_added_sign(int(input)));
    EXPECT_FALSE(HardwareIsSign("ADDED IN  "));
    // Indexes beyond the added kinds are no kind.
    EXPECT_EQ(device_kind_row_of(int(input) + 1), nullptr);
    EXPECT_EQ(device_kind_row_of(-1), nullptr);
    EXPECT_STREQ(HardwareKindCode(nullptr, int(input) + 1), "");
}

TEST(AddedDeviceKinds, ACodeThatWouldMisleadALookupIsRefused) {
    const struct {
        device_kind_row row;
        const char* why;
    } cases[] = {
        {{"BETA-BRITE", "x", 0, 0, 0, 0, 10, 512, 0}, "a searchable row's code"},
        {{"FORKED PID", "x", 0, 0, 0, 0, 10, 512, 0}, "a row reached by index only"},
        {{"          ", "x", 0, 0, 0, 0, 10, 512, 0}, "blank"},
        {{"SHORT", "x", 0, 0, 0, 0, 10, 512, 0}, "fewer than ten characters"},
    };
    for (const auto& c : cases) EXPECT_EQ(device_kind_add(c.row, true), 0u) << c.why;
    // A code added once is not another kind's.
    ASSERT_NE(device_kind_add({"ADDED TWO ", "First", 0, 0, 0, 0, 10, 512, 0}, true), 0u);
    EXPECT_EQ(device_kind_add({"ADDED TWO ", "Second", 0, 0, 0, 0, 10, 512, 0}, true), 0u);
    EXPECT_EQ(device_kind_add({"ADDED TWO ", "First", 0, 0, 0, 0, 10, 512, 0}, false), 0u);
    EXPECT_STREQ(device_kind_row_of(int(HardwareKindIndex("ADDED TWO ")))->description, "First");
}

}  // namespace
