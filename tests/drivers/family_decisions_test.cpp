// The engine's decisions about a sign that belong to its family, asked of the
// family rows as every program registers them, kind by kind for every kind
// of the kinds table: whether a text queued for the owning node gets its
// frame boundaries marked, whether it is followed by the sign's slots (for a
// message, flashers, a run sequence, a clear), how long such an update waits,
// whether a clock frame is followed by the slots, whether the detection's
// test runs the test's slot, whether the sign keeps an extra file and whether
// it draws its own new-message picture. The expected column is written from
// the signs' kinds, so a row that loses a step, or a row listed before it
// that takes its kinds, fails here. Two cases show what a step does: the
// Prolite row's marked text and the Sunrise sign's gathered update (the
// Prolite keys read with the engine's switches reach the sign's frames in
// serial_signs_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/drivers.h"
#include "drivers/signs/prolite_sign.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "engine/state/engine_clock.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

class FamilyDecisions : public driverstest::DriversTest {};

// The flags a text queued for a node can carry, by name for the messages.
const struct {
    int flags;
    const char* name;
} kQueuedFlags[] = {
    {kDeliverMessage, "message"},
    {kDeliverFlashers, "flashers"},
    {kDeliverSequence, "sequence"},
    {kDeliverClear, "clear"},
    {kDeliverFlashersOnly, "flashers alone"},
};

bool is_speaker(int kind) {
    return kind == kinds::algo_sign_speaker || kind == kinds::and_ip_speaker_sign;
}

// The signs whose slots follow a text queued for them. A Color Cell sign's
// text goes to its node as a text sign's does, its run sequence after it.
bool followed_by_slots(int kind, int flags) {
    if (TypeIsColorCell(kind)) return flags != kDeliverSequence;
    if (!TypeIsTextSign(kind) || TypeIsHX(kind) || flags == kDeliverSequence) return false;
    if (TypeIsProlite(kind)) return false;
    if (TypeIsInova(kind) || TypeIsDigitalDisplay(kind) || TypeIsIPdisplays(kind) ||
        TypeIsExl3000(kind) || TypeIsRssOutput(kind))
        return true;
    return is_speaker(kind) && flags != kDeliverFlashers;
}

TEST_F(FamilyDecisions, EveryKindKeepsItsFamilysDecisions) {
    devices_register_delivery_drivers();
    for (int kind = 0; kind < DEVICE_KIND_COUNT; ++kind) {
        char code[17] = {};
        HardwareKindCode(code, kind);
        SCOPED_TRACE(std::to_string(kind) + " '" + code + "'");
        const SignFamily* row = sign_family_of(kind);
        ASSERT_NE(row, nullptr);  // the fallback takes every kind
        EXPECT_EQ(row->queued_text == prolite_sign_queued_text,
                  TypeIsTextSign(kind) && TypeIsProlite(kind));
        for (const auto& f : kQueuedFlags)
            EXPECT_EQ(row->queued_update && row->queued_update(f.flags) != 0,
                      followed_by_slots(kind, f.flags))
                << f.name;
        EXPECT_EQ(row->update_delay, TypeIsExl3000(kind) ? 10 : 0);
        EXPECT_EQ(row->clock_updates,
                  TypeIsExl3000(kind) || TypeIsInova(kind) || TypeIsRssOutput(kind));
        EXPECT_EQ(row->test_runs_sequence, TypeIsAlphaSign(kind) || TypeIsBetaBrite(kind));
        EXPECT_EQ(row->has_extra_file(kind), !TypeIsAlphaEclipseOrASeries(kind));
        EXPECT_EQ(row->own_picture, TypeIsProlite(kind) != 0);
    }
}

TEST_F(FamilyDecisions, AProliteTextIsMarkedUnlessItIsFlashers) {
    devices_register_delivery_drivers();
    _hardware* d = add(devicetest::record("PROL TCII ", "ROOM101", "PRO"), 3);
    const SignFamily* row = sign_family_of(int(d->kind));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->queued_text, nullptr);
    // A long accented text (the sign's code page) held on the sign: its
    // frames break at the last blank of a line, each with a pause.
    const std::string hold = {SIGN_ESC, 'M', '!'};
    const std::string text =
        hold + "\xC9VACUATION IMM\xC9" "DIATE DU B\xC2TIMENT NORD PAR LES ESCALIERS EST ET OUEST";
    std::string marked = text;
    row->queued_text(d, marked, kDeliverMessage);
    EXPECT_NE(marked, text);
    EXPECT_NE(marked.find(std::string{SIGN_ESC, 'M', 'G'} + hold), std::string::npos);
    std::string expected(6000, '\0');
    expected.replace(0, text.size(), text);
    SignTextInsertLineBreaks(int(d->kind), expected.data(), int(expected.size()));
    EXPECT_EQ(marked, expected.c_str());
    std::string flashers = text;
    row->queued_text(d, flashers, kDeliverFlashers);
    EXPECT_EQ(flashers, text);
}

TEST_F(FamilyDecisions, ASunriseSignGathersItsChangesForTenSeconds) {
    devices_register_delivery_drivers();
    _hardware* sunrise = add(devicetest::record("EXL-3000  ", "ROOM101", "EXL"), 3);
    _hardware* inova = add(devicetest::record("INOVA SIGN", "ROOM101", "INO"), 4);
    ASSERT_EQ(sign_family_of(int(sunrise->kind))->update_delay, 10);
    const long now = banner_update_current_time();
    EXPECT_EQ(BannerSetDeviceUpdate(sunrise), now + 10);
    EXPECT_EQ(sunrise->update, 1);
    // A second change while the first is pending keeps the first's time.
    platform::clock_advance_ms(4000);
    EXPECT_EQ(BannerSetDeviceUpdate(sunrise), now + 10);
    // A sign of a family without a delay is only marked.
    EXPECT_EQ(BannerSetDeviceUpdate(inova), 0);
    EXPECT_EQ(inova->update, 1);
}

}  // namespace
