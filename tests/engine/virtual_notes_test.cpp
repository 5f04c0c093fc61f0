// The virtual signs' notes on disk (shown_slots.h): what a run of the
// client reads back of the file the last run left in the home folder. A
// line that is not one whole note is left out, the others are held; a file
// larger than every note can be is not read at all.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/display/shown_slots.h"
#include "foundation/config.h"
#include "tests/engine/engine_fixture.h"

namespace {

class VirtualNotes : public enginetest::EngineTest {
  protected:
    static void write(const std::string& content) {
        std::ofstream(std::string(get_home_directory(nullptr, 0)) + "/virtual_signs_shown.txt",
                      std::ios::binary)
            << content;
    }
};

TEST_F(VirtualNotes, WholeNotesAreReadBackAndDamagedLinesLeftOut) {
    const std::string evacuate = "c9766163756572";  // "Évacuer" in Windows-1252
    struct Case {
        const char* what;
        std::string line;
        int read;
    };
    const Case cases[] = {
        {"a note of one line", "DESK1_VIRTL_SIGN_1\t5\t255\t0\t1\t" + evacuate + "\n", 1},
        {"a note of two lines and a kept message",
         "DESK1_VIRTL_SIGN_1\t5\t65535\t0\t12\t" + evacuate + "\t41\n\tkept\tDESK1_VIRTL_SIGN_1\t52\n",
         1},
        {"a clear", "DESK1_VIRTL_SIGN_1\t2\t255\t0\t0\t\n", 1},
        {"an odd hex text", "DESK1_VIRTL_SIGN_1\t5\t255\t0\t1\tc97\n", 0},
        {"a NUL byte in a text", "DESK1_VIRTL_SIGN_1\t5\t255\t0\t1\t4100\n", 0},
        {"fewer texts than lines", "DESK1_VIRTL_SIGN_1\t5\t255\t0\t12\t41\n", 0},
        {"a sound letter as a line", "DESK1_VIRTL_SIGN_1\t5\t255\t0\tN\t41\n", 0},
        {"a flag that is no number", "DESK1_VIRTL_SIGN_1\tfive\t255\t0\t1\t41\n", 0},
        {"no id", "\t5\t255\t0\t1\t41\n", 0},
        {"a line cut short (no end)", "DESK1_VIRTL_SIGN_1\t5\t255\t0\t1\t41", 0},
        {"a bad kept message", "\tkept\tDESK1_VIRTL_SIGN_1\t-3\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("DESK2_VIRTL_SIGN_1\t5\t255\t0\t1\t41\n" + c.line);
        EXPECT_EQ(banner_load_virtual_shown(), c.read + 1);
    }
    write(std::string((1 << 20) + 1, 'x'));
    EXPECT_EQ(banner_load_virtual_shown(), 0);
    write("");
    EXPECT_EQ(banner_load_virtual_shown(), 0);
}

}  // namespace
