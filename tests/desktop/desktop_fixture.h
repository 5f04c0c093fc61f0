// Shared set-up of the desktop tests: one QApplication per process (offscreen
// platform), a private path root that also holds the runtime and config
// folders, the fake clock, a recording sound sink and the recording engine.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/link/handshake.h"
#include "desktop/bridge.h"
#include "desktop/monitor_link.h"
#include "desktop/tellmar_dlg.h"
#include "desktop/window_message.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "tests/desktop/recording_engine.h"
#include "tests/support/temp_root.h"

// The runtime folder Qt and the client use while no test's root is set
// (before the first test, between tests): a private folder of the process in
// the system temp folder, removed at exit. Without XDG_RUNTIME_DIR (ctest
// leaves it unset) Qt would make its own in the temp folder and leave it.
inline const char* process_runtime_dir() {
    // The name outlives every object (the exit handler runs after them).
    static char name[4096];
    static const bool made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(name, sizeof name, "%s/tgruntime.XXXXXX", tmp && *tmp ? tmp : "/tmp");
        if (!mkdtemp(name)) return false;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(name, ec);
        });
        return true;
    }();
    return made ? name : "";
}

inline QApplication& qt_app() {
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", process_runtime_dir(), 1);
    static int argc = 1;
    static char arg0[] = "tg_test_desktop";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// Handles GUI events until the condition holds; false when it never did
// within the bound (a bound on waiting for the kernel, not a timing).
inline bool pump_until(const std::function<bool()>& done, int rounds = 400) {
    for (int i = 0; i < rounds; ++i) {
        if (done()) return true;
        QCoreApplication::sendPostedEvents();
        // Blocks until something comes for the GUI thread, at most a moment.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// A private path root for a test of the client, which also holds the runtime
// folder (the monitor sockets) and the config folder (the registry store).
inline std::unique_ptr<testsupport::TempRoot> make_desktop_root() {
    auto root = std::make_unique<testsupport::TempRoot>();
    setenv("XDG_RUNTIME_DIR", root->path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root->path() + "/config").c_str(), 1);
    config_reset_home();
    return root;
}

// Forgets the node name the client took from its settings (read once and
// kept for the process): a test that names another node in its settings, or
// runs after one that did, starts without it.
inline void forget_node_name() {
    system_set_node_name("");
}

// Undoes the settings of make_desktop_root (the folder goes with its object);
// the runtime folder is the process's own again.
inline void forget_desktop_root() {
    config_reset_home();
    setenv("XDG_RUNTIME_DIR", process_runtime_dir(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qt_app();
        root_ = make_desktop_root();
        write_config("");
        ASSERT_FALSE(desktop::monitor_runtime_dir().empty());
        recording_engine_reset();
        bridge::reset();
        platform::sound_set_player(&sound_);
        platform::clock_set_fake(1700000000);
    }

    void TearDown() override {
        dlg_.reset();
        recording_engine_reset();
        desktop::set_send_stop_event(platform::kNoHandle);
        platform::sound_set_player(nullptr);
        platform::clock_use_real();
        forget_desktop_root();
        root_.reset();
    }

    void write_config(const std::string& text) { root_->write("home/tollgar/tollgar.cfg", text); }
    std::string runtime() const { return root_->path() + "/tollgar"; }

    CTellmarDlg& start(const std::vector<std::string>& words) {
        dlg_ = std::make_unique<CTellmarDlg>();
        dlg_->Create(words);
        desktop::pump_messages();
        return *dlg_;
    }

    std::unique_ptr<testsupport::TempRoot> root_;
    platform::RecordingSoundSink sound_;
    std::unique_ptr<CTellmarDlg> dlg_;
};
