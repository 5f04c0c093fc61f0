// The sign families' registry: a list that fits is taken whole, its last row
// (the fallback every other kind reaches) included; a list longer than the
// table is refused whole, loudly, and the rows in use stay.
#include <gtest/gtest.h>

#include <vector>

#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"

namespace {

int kind_seven(int kind) {
    return kind == 7 ? 1 : 0;
}
int any_kind(int) {
    return 1;
}
void shown(_hardware*, int, int, int) {}

class SignFamiliesRegister : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kept_.assign(sign_families().begin(), sign_families().end());
    }
    void TearDown() override {
        sign_families_register(kept_.data(), int(kept_.size()));
        EngineTest::TearDown();
    }
    // `count` rows: all but the last take kind 7, the last every kind.
    static std::vector<SignFamily> rows(int count) {
        std::vector<SignFamily> r(size_t(count), SignFamily{.is = kind_seven});
        r.back() = SignFamily{.is = any_kind, .show = shown};
        return r;
    }
    std::vector<SignFamily> kept_;
};

TEST_F(SignFamiliesRegister, AFullTableKeepsItsFallbackRow) {
    const std::vector<SignFamily> full = rows(kSignFamilyCapacity);
    ASSERT_TRUE(sign_families_register(full.data(), int(full.size())));
    EXPECT_EQ(sign_families().size(), size_t(kSignFamilyCapacity));
    const SignFamily* fallback = sign_family_of(8);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->show, shown);
    EXPECT_FALSE(enginetest::logged("refused"));
}

TEST_F(SignFamiliesRegister, MoreRowsThanTheTableHoldsAreRefusedWholeAndLoudly) {
    const std::vector<SignFamily> in_use(kept_);
    ASSERT_FALSE(in_use.empty());
    const std::vector<SignFamily> long_list = rows(kSignFamilyCapacity + 1);
    EXPECT_FALSE(sign_families_register(long_list.data(), int(long_list.size())));
    EXPECT_TRUE(enginetest::logged("refused 33 family rows")) << enginetest::log_lines().size();
    // The rows in use stay: a cut list would have lost its fallback, and
    // every kind its other rows leave would be handed nothing.
    ASSERT_EQ(sign_families().size(), in_use.size());
    for (size_t i = 0; i < in_use.size(); ++i) {
        EXPECT_EQ(sign_families()[i].is, in_use[i].is) << i;
        EXPECT_EQ(sign_families()[i].show, in_use[i].show) << i;
    }
    // Nonsense counts are refused as well.
    EXPECT_FALSE(sign_families_register(long_list.data(), -1));
    EXPECT_FALSE(sign_families_register(nullptr, 3));
    EXPECT_EQ(sign_families().size(), in_use.size());
}

}  // namespace
