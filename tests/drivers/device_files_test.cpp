// Device state and record files under the temporary root, the alarm-status
// setters by e-page, and the test and fax probes.
#include "drivers/links/device_files.h"
#include "database/tables/core/table_services.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/system/syspa.h"
#include "engine/sign/delivery_support.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

using devicetest::put;
using devicetest::record;

class DeviceFiles : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        for (const char* folder :
             {"home/tollgar/public_html/device_state", "home/tollgar/public_html/device_status",
              "home/tollgar/record/inputs_outputs", "home/tollgar/record/last_used",
              "home/tollgar/record/device_testing", "home/tollgar/public_html/report_files",
              "home/tollgar/log", "etc/tollgar/firewall.d"})
            std::filesystem::create_directories(root.file(folder));
    }
    static std::string padded(const std::string& id) {
        return id + std::string(30 - id.size(), ' ');
    }
    std::string state_file(const std::string& id) {
        return "home/tollgar/public_html/device_state/" + padded(id) + ".txt";
    }
    std::string status_file(const std::string& id) {
        return "home/tollgar/public_html/device_status/" + padded(id) + ".txt";
    }
};

TEST_F(DeviceFiles, TheStateFileAnswersWhetherTheStateChanged) {
    current("SONITORTAG", "TAG1");
    EXPECT_EQ(HardwareReadDeviceState(), -1);
    EXPECT_EQ(HardwareDeviceStateTime(), -1);
    EXPECT_EQ(HardwareWriteDeviceState(2), 0);  // no old file
    EXPECT_EQ(file(state_file("TAG1")), "2");
    EXPECT_EQ(mode(state_file("TAG1")), 0644);
    EXPECT_EQ(HardwareWriteDeviceState(2), 0);  // the same again
    EXPECT_EQ(HardwareWriteDeviceState(1), 1);
    EXPECT_EQ(HardwareReadDeviceState(), 1);
    EXPECT_GT(HardwareDeviceStateTime(), 0);
    EXPECT_EQ(HardwareWriteDeviceState(8), 0);
    EXPECT_EQ(file(state_file("TAG1")), "<none>");
    // By id: blank-padded and upper-cased first.
    EXPECT_EQ(HardwareWriteDeviceStateById(3, "tag2"), 0);
    EXPECT_EQ(file(state_file("TAG2")), "3");
    EXPECT_GT(HardwareDeviceStateTimeById(padded("TAG2").c_str()), 0);
    EXPECT_EQ(HardwareWriteDeviceStateById(8, "tag2"), 0);
    EXPECT_EQ(file(state_file("TAG2")), "<none>");
    // Only the renamed file is left in the folder.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(root.file("home/tollgar/public_html/device_state")))
        ++files;
    EXPECT_EQ(files, 0u);
}

TEST_F(DeviceFiles, DecommissionedRecordsPublishThreeAndSix) {
    _hard& r = current("AND IP SGN", "SIGN1");
    r.device_activity_state = 1;
    r.decommissioned = 1;
    HardwareDeviceStatusPublish();
    EXPECT_EQ(file(status_file("SIGN1")), "3");
    EXPECT_EQ(HardwareWriteDeviceState(1), 0);
    EXPECT_EQ(file(state_file("SIGN1")), "6");
    // Activity state 6 removes the status file, decommissioned or not.
    r.device_activity_state = 6;
    HardwareDeviceStatusPublish();
    EXPECT_EQ(file(status_file("SIGN1")), "<none>");
    r.decommissioned = 0;
    r.device_activity_state = 2;
    HardwareDeviceStatusPublish();
    EXPECT_EQ(file(status_file("SIGN1")), "2");
}

TEST_F(DeviceFiles, StatusAndStateNames) {
    _hard& r = current("TGSASENSOR", "S");
    const struct {
        int alarm, activity;
        const char *alarm_name, *activity_name;
    } cases[] = {{1, 1, "Alarm", "Active"},
                 {2, 2, "Trouble", "Closed"},
                 {3, 3, "Clear", "Decommissioned"},
                 {4, 4, "Supervisory", "None"},
                 {5, 0, "Offline", "None"},
                 {6, -1, "Decommissioned", "None"},
                 {7, 6, "None", "None"},
                 {0, 9, "None", "None"}};
    for (const auto& c : cases) {
        r.device_alarm_status = static_cast<signed char>(c.alarm);
        r.device_activity_state = static_cast<signed char>(c.activity);
        char name[20];
        HardwareDeviceStatusName(name, int(sizeof name));
        EXPECT_STREQ(name, c.alarm_name);
        HardwareDeviceStateName(name, int(sizeof name));
        EXPECT_STREQ(name, c.activity_name);
    }
}

TEST_F(DeviceFiles, NamesThatLeaveTheFolderNameNoFile) {
    for (const char* id : {"../../../etc/passwd", "A/B", ".hidden"}) {
        SCOPED_TRACE(id);
        current("SONITORTAG", id);
        EXPECT_EQ(HardwareWriteDeviceState(1), 0);
        EXPECT_EQ(HardwareReadDeviceState(), -1);
        HardwareDeviceStatusPublish();
        EXPECT_EQ(HardwareInputOutputState(id, 1, nullptr, 0), 0);
        EXPECT_EQ(HardwareWriteDeviceStateById(1, id), 0);
    }
    EXPECT_TRUE(enginetest::logged("device file refused for the name '../../../etc/passwd"));
    EXPECT_EQ(file("etc/passwd"), "<none>");
    EXPECT_EQ(file("home/tollgar/public_html/device_state/A"), "<none>");
    // An e-page text naming the TOA file, and a node name of a log.
    _hard& toa = current("TOA N8000 ", "TOA");
    put(toa.epage, int(sizeof toa.epage), "../firewall.d/x");
    put(toa.note, int(sizeof toa.note), "zone=1");
    EXPECT_EQ(HardwareTOAConfigFile(), 0);
    EXPECT_EQ(file("etc/tollgar/firewall.d/x.txt"), "<none>");
    put(toa.epage, int(sizeof toa.epage), "gate1");
    HardwareTOAConfigFile();
    EXPECT_EQ(file("etc/tollgar/toa.gate1.txt"), "zone=1");
}

TEST_F(DeviceFiles, TheFirewallFileTakesOnlyAPortNumber) {
    const struct {
        const char* kind;
        const char* port;
        const char* file;  // null: none written
    } cases[] = {{"XML       ", "8080", "8080"}, {"RS232 IN  ", "1", "1"},
                 {"XML       ", "0", nullptr},   {"XML       ", "65536", nullptr},
                 {"XML       ", "80x", nullptr}, {"XML       ", "-5", nullptr},
                 {"XML       ", "", nullptr},    {" HX       ", "9000", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.port);
        std::filesystem::remove_all(root.file("etc/tollgar/firewall.d"));
        std::filesystem::create_directories(root.file("etc/tollgar/firewall.d"));
        _hard& r = current(c.kind, "IN");
        put(r.terminal_server_port, int(sizeof r.terminal_server_port), c.port);
        HardwareFirewallPortFile();
        size_t files = 0;
        for ([[maybe_unused]] const auto& e :
             std::filesystem::directory_iterator(root.file("etc/tollgar/firewall.d")))
            ++files;
        if (!c.file) {
            EXPECT_EQ(files, 0u);
        } else {
            EXPECT_EQ(file("etc/tollgar/firewall.d/" + std::string(c.file) + ".fw.conf"),
                      "--port=" + std::string(c.file) + ":tcp");
        }
    }
}

TEST_F(DeviceFiles, TenSoundMeterReadingsAndADroppedEleventh) {
    const char* meter = "METER1";
    for (int i = 0; i < 11; ++i) {
        char reading[8];
        std::snprintf(reading, sizeof reading, "%d", 60 + i);
        EXPECT_EQ(HardwareSoundMeterFiles(0, reading, 0, meter), 0);
    }
    EXPECT_EQ(file("home/tollgar/record/soundmeter.METER1.9.txt"), "69");
    char collected[200] = "";
    EXPECT_EQ(HardwareSoundMeterFiles(1, collected, int(sizeof collected), meter), 1);
    EXPECT_STREQ(collected, "60\n61\n62\n63\n64\n65\n66\n67\n68\n69\n");
    collected[0] = 0;
    EXPECT_EQ(HardwareSoundMeterFiles(1, collected, int(sizeof collected), meter), 0);
    EXPECT_STREQ(collected, "");
    // A meter whose id starts blank has no files.
    char reading[] = "70";
    HardwareSoundMeterFiles(0, reading, 0, "    X");
    EXPECT_EQ(file("home/tollgar/record/soundmeter.    X.0.txt"), "<none>");
}

TEST_F(DeviceFiles, TheSoundMeterLogsLastPackedReading) {
    EXPECT_EQ(HardwareSoundMeterLastReading("METER1"), 0);  // no log
    root.write("home/tollgar/log/soundmeter.METER1.snd", "123456789012345\n22\n33\n44\n55\n66\n");
    EXPECT_EQ(HardwareSoundMeterLastReading("METER1                        "), 0);
    // Packed digits 0x07 0x25: (0*1000 + 7*100 + 2*10 + 5) / 10 = 72.
    root.write("home/tollgar/log/soundmeter.METER1.snd",
               std::string("1111111111111111111111\n") + "\x07\x25\n" + "99\n");
    EXPECT_EQ(HardwareSoundMeterLastReading("METER1"), 72);
}

TEST_F(DeviceFiles, LastUsedFilesByKey) {
    current("AND IP SGN", "SIGN1");
    // No key given: nothing is written.
    HardwareLastUsed("", "   ", "", "", "text", 0, nullptr, 0);
    EXPECT_TRUE(std::filesystem::is_empty(root.file("home/tollgar/record/last_used")));
    HardwareLastUsed("1234", "SIGN1 ", "LOBBY", "FIRE", "hw user msg", 0, nullptr, 0);
    EXPECT_EQ(file("home/tollgar/record/last_used/HW.last.used.SIGN1.txt"), "hw user msg");
    EXPECT_EQ(file("home/tollgar/record/last_used/USER.last.used.1234.txt"), "hw user msg");
    EXPECT_EQ(file("home/tollgar/record/last_used/MESSAGE.last.used.LOBBY.FIRE.txt"),
              "hw user msg");
    HardwareLastUsed("1234", nullptr, nullptr, nullptr, "user only", 0, nullptr, 0);
    // A read takes HW, then USER, then MESSAGE: the last one present wins.
    char got[40] = "";
    HardwareLastUsed("1234", "SIGN1", nullptr, nullptr, nullptr, 1, got, int(sizeof got));
    EXPECT_STREQ(got, "user only");
    HardwareLastUsed("1234", "SIGN1", "LOBBY", "FIRE", nullptr, 1, got, int(sizeof got));
    EXPECT_STREQ(got, "hw user msg");
}

TEST_F(DeviceFiles, SmallRecordFiles) {
    // Inputs and outputs: "1" or "0", read back as a number.
    EXPECT_EQ(HardwareInputOutputState("OUT1", 1, nullptr, 0), 1);
    char text[200];
    EXPECT_EQ(HardwareInputOutputState("OUT1", 0, text, int(sizeof text)), 1);
    HardwareInputOutputState("OUT1", 7, nullptr, 0);
    EXPECT_EQ(HardwareInputOutputState("OUT1", 0, text, int(sizeof text)), 0);
    EXPECT_EQ(file("home/tollgar/record/inputs_outputs/" + padded("OUT1") + ".txt"), "0");
    // EA-CAP: only for its kinds, through the shared text.
    current(" HX       ", "CAP");
    std::strcpy(hardware_shared_text, "ignored");
    EXPECT_EQ(HardwareEACAPFile(0), 0);
    EXPECT_EQ(file("home/tollgar/record/EACAP.CAP.txt"), "<none>");
    current("EA-CAP OUT", "CAP");
    std::strcpy(hardware_shared_text, "alert body  \n");
    HardwareEACAPFile(2);
    hardware_shared_text[0] = 0;
    EXPECT_EQ(HardwareEACAPFile(8), 1);
    EXPECT_STREQ(hardware_shared_text, "alert body");
    HardwareEACAPFile(3);
    EXPECT_EQ(file("home/tollgar/record/EACAP.CAP.txt"), "<none>");
    // Watch and updating markers, the CSV text and the multicast list.
    EXPECT_EQ(HardwareWatchFile(7, 1), -1);
    HardwareWatchFile(7, 0);
    EXPECT_EQ(HardwareWatchFile(7, 1), 1);
    HardwareWatchFile(7, 3);
    EXPECT_EQ(HardwareWatchFile(7, 1), -1);
    EXPECT_EQ(HardwareUpdatingMarker(2, 12, " HX       "), 0);
    EXPECT_EQ(file("home/tollgar/record/Updating.12.txt"), "<none>");
    HardwareUpdatingMarker(2, 12, "RS232TOCSV");
    EXPECT_EQ(HardwareUpdatingMarker(1, 12, "RS232TOCSV"), 1);
    EXPECT_EQ(file("home/tollgar/record/Updating.12.txt"), "<none>");
    std::strcpy(text, "a,b,c   ");
    HardwareCsvText(0, 12, text, int(sizeof text));
    text[0] = 0;
    HardwareCsvText(1, 12, text, int(sizeof text));
    EXPECT_STREQ(text, "a,b,c");
    EXPECT_EQ(HardwareCiscoMulticastFile(8, nullptr, 3, text, int(sizeof text)), -1);
    HardwareCiscoMulticastFile(0, "239.1.1.1", 3, nullptr, 0);
    HardwareCiscoMulticastFile(0, "239.1.1.2", 3, nullptr, 0);
    EXPECT_EQ(file("home/tollgar/record/Cisco.multicast.3.txt"), "239.1.1.1\n239.1.1.2\n");
    EXPECT_EQ(HardwareCiscoMulticastFile(8, nullptr, 3, text, int(sizeof text)), 0);
    EXPECT_EQ(std::string(text), root.file("home/tollgar/record/Cisco.multicast.3.txt"));
    // The message support reaches the file through the registered entry.
    text[0] = 0;
    EXPECT_EQ(table_cisco_multicast_file(8, nullptr, 3, text, int(sizeof text)), 0);
    EXPECT_EQ(std::string(text), root.file("home/tollgar/record/Cisco.multicast.3.txt"));
    // Temperature and humidity of the current record.
    current("TGSASENSOR", "S1");
    char t[5] = "21.5", h[5] = "40";
    EXPECT_EQ(HardwareTemperatureHumidity(2, t, 0, h), 0);
    t[0] = h[0] = 0;
    EXPECT_EQ(HardwareTemperatureHumidity(1, t, 0, h), 0);
    EXPECT_STREQ(t, "21.5");
    EXPECT_STREQ(h, "40");
    EXPECT_EQ(HardwareTemperatureHumidity(3, t, 0, h), -1);
    // The scan file: two texts joined, removed when neither is given.
    current("SONITORTAG", "TAG1");
    HardwareDeviceScanFile(0, "first   ", "second  ", nullptr, 0);
    char scan[100];
    EXPECT_STREQ(HardwareDeviceScanFile(1, nullptr, nullptr, scan, int(sizeof scan)),
                 "first second");
    HardwareDeviceScanFile(0, "", nullptr, nullptr, 0);
    EXPECT_EQ(HardwareDeviceScanFile(1, nullptr, nullptr, scan, int(sizeof scan)), nullptr);
    // The banner log of a virtual sign's node.
    root.write("home/tollgar/log/tgbanner.ROOM101.log", "x");
    current("VIRTL SIGN", "VS");
    HardwareRemoveVirtualSignLog();
    EXPECT_EQ(file("home/tollgar/log/tgbanner.ROOM101.log"), "<none>");
}

// A CAP device's address comes from its EA-CAP file when that file exists;
// without the file (nothing written yet, or unreadable) the e-page names it,
// not an empty text read from no file.
TEST_F(DeviceFiles, ACapAddressWithoutItsFileComesFromTheEpage) {
    _hard& cap = current("EA-CAP OUT", "CAP");
    put(cap.epage, int(sizeof cap.epage), "http://cap.example.org/alerts/feed");
    const std::string epage(cap.epage, sizeof cap.epage);
    char address[1001] = "";
    BannerDetermineCAP_URL(epage.c_str(), address, sizeof address);
    EXPECT_STREQ(address, "http://cap.example.org/alerts/feed");
    hardware_shared_text[0] = 0;
    EXPECT_EQ(HardwareEACAPFile(8), 0);
    // Once the file is there, its text is the address.
    std::strcpy(hardware_shared_text, "https://cap.example.org/écoles/flux\n");
    HardwareEACAPFile(2);
    BannerDetermineCAP_URL(epage.c_str(), address, sizeof address);
    EXPECT_STREQ(address, "https://cap.example.org/écoles/flux");
}

TEST_F(DeviceFiles, TestModeAndTestResults) {
    std::filesystem::create_directories(root.file("home/tollgar/public_html/report_files"));
    EXPECT_EQ(HardwareTestModeActive(), 0);
    char yes[21] = "Y";
    HardwareDeviceTestingFile(0, "dtm_test_mode_active", yes, int(sizeof yes));
    EXPECT_EQ(HardwareTestModeActive(), 1);
    char test[20] = "T1";
    HardwareDeviceTestingCurrentTest(0, test, int(sizeof test));
    // Three signs of one kind: one passed, one failed, one without a report.
    const char* results[] = {"PASS", "FAIL", nullptr};
    for (int i = 0; i < 3; ++i) {
        const std::string id = "SIGN" + std::to_string(i);
        _hard h = record("AND IP SGN", "ROOM101", id.c_str());
        ASSERT_GT(store(h), 0);
        if (results[i]) {
            current("AND IP SGN", id.c_str());
            char r[11];
            std::strcpy(r, results[i]);
            HardwareReportPassFail(0, r, int(sizeof r));
        }
    }
    ASSERT_GT(store(record(" HX       ", "ROOM101", "OTHER")), 0);
    EXPECT_EQ(
        file("home/tollgar/public_html/report_files/T1." + padded("SIGN0") + ".pass_fail.txt"),
        "PASS");
    int passed = -1, failed = -1;
    EXPECT_EQ(HardwareCountTestResults(int(HardwareKindIndex("AND IP SGN")), &passed, &failed), 3);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(failed, 2);
}

// The shared-text files, one per kind family: written from, read back into
// and removed through the shared text, each only for its own kinds.
TEST_F(DeviceFiles, SharedTextFilesOfTheirKindsOnly) {
    const struct {
        const char* file;
        int (*run)(int mode);
        const char* kind;
    } families[] = {{"EACAP", HardwareEACAPFile, "EA-CAP OUT"},
                    {"RapidResponse", HardwareRapidResponseFile, "RAPIDRESP "}};
    for (const auto& f : families) {
        SCOPED_TRACE(f.file);
        const std::string path = std::string("home/tollgar/record/") + f.file + ".FEED 1.txt";
        for (const auto& other : families) {
            if (other.run == f.run) continue;
            current(other.kind, "FEED 1");  // the other family's kind: no file of this one
            std::strcpy(hardware_shared_text, "ignored");
            EXPECT_EQ(f.run(2), 0);
            EXPECT_EQ(file(path), "<none>");
        }
        current(f.kind, "FEED 1");
        std::strcpy(hardware_shared_text, "https://alerts.example/r\xE9gion/nord  \r\n");
        EXPECT_EQ(f.run(0), 0);
        EXPECT_EQ(file(path), "https://alerts.example/r\xE9gion/nord  \r\n");
        hardware_shared_text[0] = 0;
        EXPECT_EQ(f.run(8), 1);
        EXPECT_STREQ(hardware_shared_text, "https://alerts.example/r\xE9gion/nord");
        EXPECT_EQ(f.run(5), 0);  // no such mode
        EXPECT_EQ(f.run(3), 0);
        EXPECT_EQ(file(path), "<none>");
        EXPECT_EQ(f.run(8), 0);  // nothing left to read
        EXPECT_STREQ(hardware_shared_text, "");
    }
}

// A device test's three report files, named by the current test and the
// device: the pass/fail, the barcode and the note, each read back trimmed.
TEST_F(DeviceFiles, ReportFilesOfTheCurrentTest) {
    char test[20] = "INSPECTION 7";
    HardwareDeviceTestingCurrentTest(0, test, int(sizeof test));
    current("AND IP SGN", "SPEAKER HALL");
    const struct {
        const char* suffix;
        int (*run)(int mode, char* text, int size);
        const char* text;
    } reports[] = {
        {"pass_fail", HardwareReportPassFail, "PASS"},
        {"barcode", HardwareReportBarcode, "0123456789012  "},
        {"note", HardwareReportNote, "Haut-parleur d\xE9plac\xE9 pr\xE8s de la porte\n"},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.suffix);
        char text[100];
        std::snprintf(text, sizeof text, "%s", r.text);
        EXPECT_EQ(r.run(0, text, int(sizeof text)), 0);
        const std::string path = "home/tollgar/public_html/report_files/INSPECTION 7." +
                                 padded("SPEAKER HALL") + "." + r.suffix + ".txt";
        EXPECT_NE(file(path), "<none>");
        char back[100] = "old";
        EXPECT_EQ(r.run(1, back, int(sizeof back)), 0);
        std::string trimmed = r.text;
        while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
            trimmed.pop_back();
        EXPECT_EQ(std::string(back), trimmed);
    }
    // Another device has reports of its own.
    current("AND IP SGN", "SPEAKER GYM");
    char none[20] = "old";
    HardwareReportNote(1, none, int(sizeof none));
    EXPECT_STREQ(none, "");
}

TEST_F(DeviceFiles, AlarmStatusByEpage) {
    _hard tag = record("SONITORTAG", "ROOM101", "TAG1");
    put(tag.epage, int(sizeof tag.epage), "tag-1");
    const int tag_n = store(tag);
    _hard lt = record("SONITORLT ", "ROOM101", "LT1");
    put(lt.epage, int(sizeof lt.epage), "lt-1");
    const int lt_n = store(lt);
    _hard sensor = record("TGSASENSOR", "ROOM101", "SENSOR1");
    put(sensor.epage, int(sizeof sensor.epage), "sensor-1");
    const int sensor_n = store(sensor);

    EXPECT_EQ(HardwareLocatorAlarm("tag-1"), tag_n);
    EXPECT_EQ(db_hard_record()->device_alarm_status, 1);
    EXPECT_EQ(file(state_file("TAG1")), "1");
    EXPECT_EQ(HardwareLocatorTrouble("tag-1"), tag_n);
    EXPECT_EQ(file(state_file("TAG1")), "2");
    EXPECT_EQ(HardwareSensorAlarm("tag-1"), 0);  // not a sensor
    EXPECT_EQ(HardwareSensorAlarm("nothing"), 0);
    EXPECT_EQ(HardwareSensorAlarm("sensor-1"), sensor_n);
    EXPECT_EQ(HardwareSensorTrouble("sensor-1"), sensor_n);
    EXPECT_EQ(HardwareSensorClear("sensor-1"), sensor_n);
    EXPECT_EQ(file(state_file("SENSOR1")), "3");
    ASSERT_EQ(db_hard_find_deviceid("SENSOR1", 0), sensor_n);
    EXPECT_EQ(db_hard_record()->device_alarm_status, 3);  // written back
    // A location transmitter keeps its status while its alarms are skipped.
    root.write("etc/tollgar/use_skip_lt_alarm", "1");
    EXPECT_EQ(HardwareLocatorAlarm("lt-1"), lt_n);
    EXPECT_EQ(file(state_file("LT1")), "<none>");
    std::filesystem::remove(root.file("etc/tollgar/use_skip_lt_alarm"));
    EXPECT_EQ(HardwareLocatorAlarm("lt-1"), lt_n);
    EXPECT_EQ(file(state_file("LT1")), "1");
}

TEST_F(DeviceFiles, FaxModeIsAskedOnce) {
    // The machine's own fax programs decide first (their paths are not rooted).
    if (std::filesystem::exists("/usr/local/sbin/hfaxd") ||
        std::filesystem::exists("/usr/lib/asterisk/modules/app_txfax.so"))
        GTEST_SKIP() << "a fax program is installed here";
    EXPECT_EQ(HardwareFaxMode(), 1);
    configure("PELMOD_FAX_ENABLE 1\n");
    add(record("TAP MODEM ", "ROOM101", "MODEM"), 30);
    EXPECT_EQ(HardwareFaxMode(), 1);  // kept for the process's life
    device_files_reset();
    EXPECT_EQ(HardwareFaxMode(), 2);
}

}  // namespace
