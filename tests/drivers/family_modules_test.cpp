// The family modules (drivers/signs/family_modules.h): a module's kind is
// known by its code and its row is the family of that kind, before the
// library's rows; a row that cannot show is named in the log with the kinds
// it takes, once in the program; a module whose kind is refused is
// left out, loudly.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "drivers/drivers.h"
#include "drivers/signs/family_modules.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"

namespace {

// The kinds the modules here add, each its own (kinds stay added for the
// rest of the program).
int g_shown_kind = 0, g_silent_kind = 0;
int is_shown(int kind) {
    return kind != kinds::none && kind == g_shown_kind ? 1 : 0;
}
int is_silent(int kind) {
    return kind != kinds::none && kind == g_silent_kind ? 1 : 0;
}
void record_nothing(_hardware*, const SignRecordText&) {}

class FamilyModules : public enginetest::EngineTest {
  protected:
    void TearDown() override {
        modules_.clear();
        devices_register_delivery_drivers();
        EngineTest::TearDown();
    }
    // Adds a module for the test's length.
    void add(const char* name, const device_kind_row& kind, const SignFamily& row, int* index) {
        modules_.push_back(std::make_unique<SignFamilyModule>(name, kind, row, index));
    }
    std::vector<std::unique_ptr<SignFamilyModule>> modules_;
};

constexpr device_kind_row kShownKind{"MODULE SGN", "Module sign", 0, 0, 0, 0, 10, 512, 0};
constexpr device_kind_row kSilentKind{"SILENT SGN", "Silent sign", 0, 0, 0, 0, 10, 512, 0};

TEST_F(FamilyModules, AModulesRowIsTheFamilyOfItsKindUntilTheModuleGoes) {
    add("module", kShownKind, text_sign_row(is_shown), &g_shown_kind);
    ASSERT_GE(g_shown_kind, DEVICE_KIND_COUNT);
    EXPECT_EQ(HardwareKindIndex("MODULE SGN"), unsigned(g_shown_kind));
    devices_register_delivery_drivers();
    const SignFamily* row = sign_family_of(g_shown_kind);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, &sign_families().front());
    EXPECT_EQ(row->show, text_sign_show);
    EXPECT_NE(row->page, nullptr) << "a module's row reads a paging line's page as every row";
    // Without the module the fallback, the library's last row, takes it.
    modules_.clear();
    devices_register_delivery_drivers();
    EXPECT_EQ(sign_family_of(g_shown_kind), &sign_families().back());
}

TEST_F(FamilyModules, ARowThatCannotShowIsNamedWithItsKindOnceInTheProgram) {
    // The library's own rows all show.
    devices_register_delivery_drivers();
    EXPECT_FALSE(enginetest::logged("has no show step")) << enginetest::log_lines().size();

    SignFamily silent{};
    silent.is = is_silent;
    silent.by_record_kind = record_nothing;
    add("silent", kSilentKind, silent, &g_silent_kind);
    add("module", kShownKind, text_sign_row(is_shown), &g_shown_kind);
    devices_register_delivery_drivers();
    const std::string line =
        "sign family 'silent' has no show step: the server's display hands its kinds nothing "
        "('SILENT SGN')";
    EXPECT_EQ(enginetest::count_logged(line), 1);
    EXPECT_EQ(enginetest::count_logged("has no show step"), 1);
    // A second registration of the same rows says nothing new.
    devices_register_delivery_drivers();
    EXPECT_EQ(enginetest::count_logged("has no show step"), 1);
}

TEST_F(FamilyModules, AModuleWhoseKindIsRefusedIsLeftOutLoudly) {
    int index = -1;
    // The code of a kind of the table: its devices are not the module's.
    add("taken", {"BETA-BRITE", "Taken", 0, 0, 0, 0, 10, 512, 0}, text_sign_row(is_shown), &index);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(modules_.back()->refused());
    const size_t rows_before = sign_families().size();
    devices_register_delivery_drivers();
    EXPECT_EQ(sign_families().size(), rows_before);
    EXPECT_EQ(enginetest::count_logged("sign family 'taken': its kind 'BETA-BRITE' was refused"), 1);
}

}  // namespace
