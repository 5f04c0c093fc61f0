// The 256-bit-block Rijndael against its published answers, and the text
// scrambler built on it: round trips, padding, and refused texts and keys;
// the node-message entry point over it.
#include "database/link/scrambler.h"
#include "database/link/rijndael.h"
#include "foundation/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string to_hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

struct KnownAnswer {
    const char* source;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendices B and C (128-bit block), and the Rijndael vectors for
// every block size with the key 2b7e1516... and the plain text 3243f6a8...
// (Gladman, "A Specification for Rijndael, the AES Algorithm", appendix),
// for the key sizes this cipher accepts.
const KnownAnswer kKnownAnswers[] = {
    {"FIPS-197 B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS-197 C.2", "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"FIPS-197 C.3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"block 128 key 192", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e0370734", "f9fb29aefc384a250340d833b87ebc00"},
    {"block 128 key 256", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e0370734", "1a6e6c2c662e7da6501ffb62bc9e93f3"},
    {"block 192 key 128", "2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a"},
    {"block 192 key 192", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf"},
    {"block 192 key 256", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c"},
    {"block 256 key 128", "2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
    {"block 256 key 192", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2"},
    {"block 256 key 256", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
};

TEST(Rijndael, KnownAnswersEncryptAndDecrypt) {
    for (const KnownAnswer& v : kKnownAnswers) {
        SCOPED_TRACE(v.source);
        const auto key = from_hex(v.key);
        auto block = from_hex(v.plain);
        rijndael_schedule schedule;
        ASSERT_EQ(0, rijndael_key_setup(&schedule, key.data(), static_cast<int>(key.size() * 8),
                                        static_cast<int>(block.size() * 8)));
        rijndael_encrypt_block(&schedule, block.data());
        EXPECT_EQ(v.cipher, to_hex(block.data(), block.size()));
        rijndael_decrypt_block(&schedule, block.data());
        EXPECT_EQ(v.plain, to_hex(block.data(), block.size()));
    }
}

TEST(Rijndael, RoundCountFollowsTheLargerSize) {
    const uint8_t key[32] = {};
    rijndael_schedule schedule;
    struct {
        int key_bits, block_bits, rounds;
    } cases[] = {{128, 128, 10}, {192, 128, 12}, {128, 256, 14}, {256, 192, 14}, {192, 192, 12}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, rijndael_key_setup(&schedule, key, c.key_bits, c.block_bits));
        EXPECT_EQ(c.rounds, schedule.rounds) << c.key_bits << "/" << c.block_bits;
    }
}

TEST(Rijndael, RefusesOtherSizes) {
    const uint8_t key[64] = {};
    rijndael_schedule schedule;
    EXPECT_EQ(-1, rijndael_key_setup(&schedule, key, 160, 256));
    EXPECT_EQ(-2, rijndael_key_setup(&schedule, key, 256, 160));
    EXPECT_EQ(-1, rijndael_key_setup(&schedule, key, 224, 128));
    EXPECT_EQ(-2, rijndael_key_setup(&schedule, key, 128, 224));
    EXPECT_EQ(-1, rijndael_key_setup(&schedule, key, 0, 0));
    EXPECT_EQ(-1, rijndael_key_setup(&schedule, key, 512, 128));
    EXPECT_EQ(-2, rijndael_key_setup(&schedule, key, 128, 512));
}

// Owns a result of scramble_text or unscramble_text.
struct Text {
    char* p;
    explicit Text(char* text) : p(text) {}
    ~Text() {
        if (p != nullptr && p != UNSCRAMBLE_INVALID) std::free(p);
    }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    bool valid() const { return p != nullptr && p != UNSCRAMBLE_INVALID; }
};

bool all_alphanumeric(const char* s) {
    for (; *s != 0; ++s) {
        const char c = *s;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Fixed pseudo-random bytes 1 to 255, long enough for many hash fills.
std::string noise(size_t n) {
    std::string s;
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>(1 + (x >> 16) % 255);
    }
    return s;
}

std::string every_byte() {
    std::string s;
    for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

// One text under one key: every pair is a test of its own, so that a slow
// build (sanitizers) times each pair, not all of them together.
struct RoundTripCase {
    std::string name;  // what the case shows, for the test's name
    std::string key;
    std::string text;
};

// The test's name says the case; gtest prints it instead of the bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<RoundTripCase> round_trip_cases() {
    const std::pair<const char*, std::string> texts[] = {
        {"Empty", ""},
        {"OneLetter", "A"},
        {"TwoZeros", "00"},
        {"AlertWithItsCode", "42LOCKDOWN - Lockdown in effect. Stay in your classroom."},
        {"LineEnd", "Severe weather warning: move to the interior hallway\r\nnow"},
        {"ControlHighQuotesBackslashes",
         "\x01\x7f\x80\xa1\xff tabs\tand \"quotes\" and \\backslashes\\"},
        {"EveryByte", every_byte()},
        {"Repeated300", std::string(300, 'x')},
        {"Noise1500", noise(1500)},
    };
    const std::pair<const char*, const char*> keys[] = {
        {"OneLetterKey", "k"},
        {"NodeKey", "node-scramble-key"},
        {"KeyPastAFill",
         "a much longer key of more than thirty-two characters, to cross a fill boundary"},
    };
    std::vector<RoundTripCase> cases;
    for (const auto& [key_name, key] : keys)
        for (const auto& [text_name, text] : texts)
            cases.push_back({std::string(text_name) + "_" + key_name, key, text});
    return cases;
}

class ScramblerRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ScramblerRoundTrip, GivesLettersAndDigitsAndRestoresTheText) {
    const RoundTripCase& c = GetParam();
    Text scrambled(scramble_text(c.text.c_str(), c.key.c_str()));
    ASSERT_TRUE(scrambled.valid());
    EXPECT_TRUE(all_alphanumeric(scrambled.p));
    Text plain(unscramble_text(scrambled.p, c.key.c_str()));
    ASSERT_TRUE(plain.valid());
    EXPECT_EQ(c.text, plain.p);
}

INSTANTIATE_TEST_SUITE_P(TextsAndKeys, ScramblerRoundTrip, ::testing::ValuesIn(round_trip_cases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             return info.param.name;
                         });

// Text lengths 0 to 40 cover every number of padding bits in the last digit.
TEST(Scrambler, RoundTripsEveryPaddingLength) {
    std::string text;
    for (int n = 0; n <= 40; ++n) {
        Text scrambled(scramble_text(text.c_str(), "pad"));
        ASSERT_TRUE(scrambled.valid()) << n;
        Text plain(unscramble_text(scrambled.p, "pad"));
        ASSERT_TRUE(plain.valid()) << n;
        EXPECT_EQ(text, plain.p) << n;
        text += static_cast<char>('!' + (n * 7) % 90);
    }
}

TEST(Scrambler, EmptyTextGivesTwoCharacters) {
    Text scrambled(scramble_text("", "key"));
    ASSERT_TRUE(scrambled.valid());
    EXPECT_EQ(2u, std::strlen(scrambled.p));
    Text plain(unscramble_text(scrambled.p, "key"));
    ASSERT_TRUE(plain.valid());
    EXPECT_STREQ("", plain.p);
}

// The format is shared with the server: a change in the alphabet, the code
// tables or the hash shows here.
TEST(Scrambler, KnownScramble) {
    Text scrambled(scramble_text("42Lockdown", "node-scramble-key"));
    ASSERT_TRUE(scrambled.valid());
    EXPECT_STREQ("lYqcvZfzAkn7avB", scrambled.p);

    // Long enough for the hash to run over several 32-digit fills.
    std::string text;
    for (int i = 0; i < 160; ++i)
        text += "Shelter in place: severe weather, tornado warning. "[i % 51];
    Text long_scrambled(scramble_text(text.c_str(), "node-scramble-key"));
    ASSERT_TRUE(long_scrambled.valid());
    EXPECT_STREQ(
        "gnMypRxXfIsvDuJKvYVRa7qAhMN9GeGXc4HVX94VXb9t2LQZCZbADzf4Wj0kK4rUzRNA1b"
        "iNQ8ad9pOpcfGfJll6YTbZV0zXHTKYvnZxj3ONlInjhK63q11icIE6hqk7PcZGsiZnI7HA"
        "TL0Uut0EQpL5sMX2BbblI1EEpArwbhaKmYw96qkhDZjaMKTObonnWJa9",
        long_scrambled.p);
}

// The hash resumes after the 32-digit fills a step did not change. Compared
// with the hash run from the start every time, over texts whose digit
// buffers end anywhere in the first fills (and on their boundaries) and keys
// shorter and longer than a fill, both ways: one test per key.
struct CachedHashKey {
    const char* name;
    const char* key;
};

void PrintTo(const CachedHashKey& k, std::ostream* out) {
    *out << k.name;
}

const CachedHashKey kCachedHashKeys[] = {
    {"OneLetter", "k"},
    {"OneShortOfAFill", "0123456789012345678901234567890"},
    {"OnePastAFill", "012345678901234567890123456789012"},
    {"TwoFills", "a key of more than sixty-four characters, to take two fills of its own!"},
};

class ScramblerCachedHash : public ::testing::TestWithParam<CachedHashKey> {
  protected:
    void TearDown() override { scrambler_use_hash_cache(true); }
};

TEST_P(ScramblerCachedHash, EqualsTheHashFromTheStart) {
    const char* const key = GetParam().key;
    // Digit buffers of 2 to 60 digits one by one, then a few longer ones.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 44; ++n) lengths.push_back(n);
    for (size_t n : {70u, 71u, 96u}) lengths.push_back(n);
    const std::string source = noise(400) + every_byte();
    for (size_t length : lengths) {
        const std::string text = source.substr(length % 97, length);
        SCOPED_TRACE("length " + std::to_string(length));
        scrambler_use_hash_cache(true);
        Text cached(scramble_text(text.c_str(), key));
        scrambler_use_hash_cache(false);
        Text plain(scramble_text(text.c_str(), key));
        ASSERT_TRUE(cached.valid());
        ASSERT_TRUE(plain.valid());
        EXPECT_STREQ(cached.p, plain.p);
        Text back(unscramble_text(cached.p, key));
        scrambler_use_hash_cache(true);
        Text back_cached(unscramble_text(cached.p, key));
        ASSERT_TRUE(back.valid());
        ASSERT_TRUE(back_cached.valid());
        EXPECT_EQ(text, back.p);
        EXPECT_EQ(text, back_cached.p);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ScramblerCachedHash, ::testing::ValuesIn(kCachedHashKeys),
                         [](const ::testing::TestParamInfo<CachedHashKey>& info) {
                             return std::string(info.param.name);
                         });

TEST(Scrambler, SameInputSameResultOtherKeyFails) {
    const char* texts[] = {"",
                           "A",
                           "Lockdown",
                           "Shelter in place until further notice",
                           "12Active threat in building C",
                           "99All clear"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Text first(scramble_text(text, "right key"));
        Text second(scramble_text(text, "right key"));
        ASSERT_TRUE(first.valid());
        ASSERT_TRUE(second.valid());
        EXPECT_STREQ(first.p, second.p);

        Text other(scramble_text(text, "Right key"));
        ASSERT_TRUE(other.valid());
        EXPECT_STRNE(first.p, other.p);

        Text wrong(unscramble_text(first.p, "wrong key"));
        EXPECT_EQ(UNSCRAMBLE_INVALID, wrong.p);
    }
}

TEST(Scrambler, RejectsWhatIsNoScramble) {
    Text good(scramble_text("Evacuate the building", "key"));
    ASSERT_TRUE(good.valid());

    std::string damaged = good.p;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'a' ? 'b' : 'a';
    std::string outside = good.p;
    outside[3] = '-';
    std::string blank = good.p;
    blank[0] = ' ';
    std::string high = good.p;
    high[1] = '\xe9';

    const std::string cases[] = {"",    "a",  damaged,       outside,
                                 blank, high, "Hello world", "ThisWasNeverScrambled"};
    for (const std::string& text : cases) {
        Text result(unscramble_text(text.c_str(), "key"));
        EXPECT_EQ(UNSCRAMBLE_INVALID, result.p) << text;
    }
}

TEST(Scrambler, EmptyOrMissingKeyIsRefused) {
    EXPECT_EQ(nullptr, scramble_text("text", ""));
    EXPECT_EQ(nullptr, scramble_text("text", nullptr));
    EXPECT_EQ(nullptr, scramble_text(nullptr, "key"));
    EXPECT_EQ(UNSCRAMBLE_INVALID, unscramble_text("zzzz", ""));
    EXPECT_EQ(UNSCRAMBLE_INVALID, unscramble_text("zzzz", nullptr));
    EXPECT_EQ(UNSCRAMBLE_INVALID, unscramble_text(nullptr, "key"));
}

}  // namespace

// The node message of an encrypted sign goes scrambled in the record's
// message buffer. A scramble longer than that buffer would reach the node
// cut, where it can never be restored: the node would only say that an
// alert came that it cannot read. So the scramble is refused whole (the
// sender then logs and fails the delivery), and one that is given back
// restores to the alert word for word.
TEST(Scrambler, NodeMessageThatDoesNotFitItsBufferIsRefusedNotCut) {
    scrambler_register_system();
    const std::string sentence =
        "\xC9vacuation imm\xE9" "diate du b\xE2timent C : fum\xE9" "e au 2\xE8me \xE9tage, "
        "\xE9vitez l'ascenseur, rejoignez le point de rassemblement \xAB Parking Est \xBB. ";
    std::string alert;
    while (alert.size() < 600) alert += sentence;
    constexpr int kBuffer = 700;  // room for 699 characters, as the record's buffer has for 5999

    std::vector<char> text(kBuffer, '\0');
    std::memcpy(text.data(), alert.data(), alert.size());
    const int scrambled = SystemScrambleMessage(1, text.data(), kBuffer);
    EXPECT_EQ(scrambled, -1) << "a scramble of " << std::strlen(text.data()) << " characters";
    if (scrambled == 0) {
        // What the node would do with what was sent.
        EXPECT_EQ(SystemScrambleMessage(2, text.data(), kBuffer), 0) << "cut: not restorable";
        EXPECT_EQ(std::string(text.data()), alert);
    } else {
        EXPECT_EQ(std::string(text.data()), alert);  // the caller's text untouched
    }

    // With room enough the same alert goes and comes back whole.
    std::vector<char> roomy(4 * kBuffer, '\0');
    std::memcpy(roomy.data(), alert.data(), alert.size());
    ASSERT_EQ(SystemScrambleMessage(1, roomy.data(), int(roomy.size())), 0);
    EXPECT_GT(std::strlen(roomy.data()), size_t(kBuffer - 1));
    ASSERT_EQ(SystemScrambleMessage(2, roomy.data(), int(roomy.size())), 0);
    EXPECT_EQ(std::string(roomy.data()), alert);
    SystemSetScrambler(nullptr);
}
