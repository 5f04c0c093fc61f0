// Text scrambler.
//
// A text is recoded from bytes into base-62 digits through a bit stream
// (byte code table in, digit code table out), two zero digits are put in
// front as a check, and every digit is then shifted by a keyed hash of the
// whole digit buffer, two passes front to back. Unscrambling runs the passes
// back to front, checks the two zero digits and recodes digits into bytes.
//
// The hash feeds the digit buffer and then the key, 32 bytes at a time, into
// a 256-bit Rijndael key and encrypts a running 256-bit block with it; the
// first word of the block below the largest multiple of 62 gives the shift.
//
// The alphabet order and both code tables are part of the format shared with
// the server: changing any of them breaks every scrambled text in flight.
#include "database/link/scrambler.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "database/link/rijndael.h"
#include "foundation/system.h"

namespace {

constexpr int kDigitBase = 62;

// The scrambler's own digit order: digit value = position in this text.
constexpr char kAlphabet[] = "zaSwWnriO3CqQxEmMGj0BZoVFusD7IyXULg26lAH5K1NThbYPdJ89Rkpc4evtf";
static_assert(sizeof kAlphabet == kDigitBase + 1);

// One prefix code: the code of each symbol (bit pattern left-aligned in 32
// bits) and the cutting table, the same codes sorted by pattern.
struct code_entry {
    uint32_t pattern;
    uint8_t length;
};

struct cut_entry {
    uint32_t pattern;
    uint8_t length;
    uint8_t symbol;
};

template <size_t N>
struct prefix_code {
    std::array<code_entry, N> code{};
    std::array<cut_entry, N> cut{};
    int count = 0;
};

// Canonical prefix code from a code length per symbol: symbols ordered by
// length then value get consecutive codes, so the codes come out already
// sorted by their left-aligned patterns. complete is false unless the
// lengths fill the code space exactly (every bit string decodes).
template <size_t N>
struct canonical_result {
    prefix_code<N> table;
    bool complete = false;
};

template <size_t N>
constexpr canonical_result<N> make_canonical(const std::array<uint8_t, N>& lengths) {
    canonical_result<N> result;
    int longest = 0;
    for (uint8_t length : lengths) longest = length > longest ? length : longest;
    uint64_t next = 0;
    for (int length = 1; length <= longest; ++length) {
        for (size_t symbol = 0; symbol < N; ++symbol) {
            if (lengths[symbol] != length) continue;
            const uint32_t pattern = static_cast<uint32_t>(next << (32 - length));
            result.table.code[symbol] = {pattern, static_cast<uint8_t>(length)};
            result.table.cut[result.table.count++] = {pattern, static_cast<uint8_t>(length),
                                                      static_cast<uint8_t>(symbol)};
            ++next;
        }
        if (length == longest) result.complete = next == (uint64_t{1} << length);
        next <<= 1;
    }
    return result;
}

// Byte codes: 7 bits for the 32 commonest characters of alert texts, 9 bits
// for control characters, DEL and the first 34 bytes above 127, 8 bits for
// the rest. No byte code is shorter than 7 bits, so the at most 5 zero bits
// that pad the last digit can never read back as a byte.
constexpr bool is_common_byte(int b) {
    constexpr char common[] = " etaoinsrhldcumfpgwybvkETAOINSR.";
    for (char c : common)
        if (c != 0 && static_cast<unsigned char>(c) == b) return true;
    return false;
}

constexpr bool is_rare_byte(int b) {
    return (b <= 0x08) || b == 0x0b || b == 0x0c || (b >= 0x0e && b <= 0x1f) || b == 0x7f ||
           (b >= 0x80 && b <= 0xa1);
}

constexpr std::array<uint8_t, 256> byte_code_lengths() {
    std::array<uint8_t, 256> lengths{};
    for (int b = 0; b < 256; ++b) lengths[b] = is_common_byte(b) ? 7 : is_rare_byte(b) ? 9 : 8;
    return lengths;
}

// Digit codes: digits 0 and 1 take 5 bits, the other 60 take 6 bits.
constexpr std::array<uint8_t, kDigitBase> digit_code_lengths() {
    std::array<uint8_t, kDigitBase> lengths{};
    for (int d = 0; d < kDigitBase; ++d) lengths[d] = d < 2 ? 5 : 6;
    return lengths;
}

constexpr auto kByteCanonical = make_canonical(byte_code_lengths());
constexpr auto kDigitCanonical = make_canonical(digit_code_lengths());
static_assert(kByteCanonical.complete && kByteCanonical.table.count == 256);
static_assert(kDigitCanonical.complete && kDigitCanonical.table.count == kDigitBase);
constexpr const prefix_code<256>& kByteCode = kByteCanonical.table;
constexpr const prefix_code<kDigitBase>& kDigitCode = kDigitCanonical.table;

// Digit value of each character, -1 outside the alphabet.
struct char_digits {
    std::array<int8_t, 256> value{};
};

constexpr char_digits make_char_digits() {
    char_digits table;
    for (int c = 0; c < 256; ++c) table.value[c] = -1;
    for (int d = 0; d < kDigitBase; ++d)
        table.value[static_cast<unsigned char>(kAlphabet[d])] = static_cast<int8_t>(d);
    return table;
}

constexpr char_digits kCharDigits = make_char_digits();

constexpr bool alphabet_is_permutation() {
    for (int d = 0; d < kDigitBase; ++d)
        if (kCharDigits.value[static_cast<unsigned char>(kAlphabet[d])] != d) return false;
    return true;
}
static_assert(alphabet_is_permutation());

// Last cutting entry whose pattern is not above the front bits. The codes
// are complete and the first pattern is 0, so there always is one.
template <size_t N>
const cut_entry& cut_front(const prefix_code<N>& table, uint32_t front) {
    int low = 0;
    int high = table.count - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (table.cut[mid].pattern <= front)
            low = mid;
        else
            high = mid - 1;
    }
    return table.cut[low];
}

void wipe_free(void* buffer, size_t size) {
    if (buffer != nullptr) {
        explicit_bzero(buffer, size);
        std::free(buffer);
    }
}

// Recodes input symbols through a bit stream: each input symbol's code from
// `coding` is appended, and the stream is cut into output symbols with
// `cutting`. With `final`, left-over bits are padded with zeros into one
// more symbol; without it they are dropped. The output buffer is allocated
// with `front` spare bytes before the symbols and one after them. Gives the
// symbol count, or -1 when memory runs out.
template <size_t NIn, size_t NOut>
long recode_bits(const uint8_t* input, size_t count, const prefix_code<NIn>& coding,
                 const prefix_code<NOut>& cutting, bool final, size_t front, uint8_t** output) {
    int longest_code = 0;
    for (const code_entry& e : coding.code)
        longest_code = e.length > longest_code ? e.length : longest_code;
    int shortest_cut = 32;
    for (int i = 0; i < cutting.count; ++i)
        shortest_cut = cutting.cut[i].length < shortest_cut ? cutting.cut[i].length : shortest_cut;
    const size_t capacity = front + count * static_cast<size_t>(longest_code) / shortest_cut + 2;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(capacity));
    if (out == nullptr) return -1;

    size_t written = front;
    uint32_t bits = 0;  // left-aligned; everything past `held` is zero
    int held = 0;
    for (size_t i = 0; i < count; ++i) {
        const code_entry& code = coding.code[input[i]];
        bits |= code.pattern >> held;
        held += code.length;
        for (;;) {
            const cut_entry& entry = cut_front(cutting, bits);
            if (held < entry.length) break;
            out[written++] = entry.symbol;
            bits <<= entry.length;
            held -= entry.length;
        }
    }
    if (final && held > 0) out[written++] = cut_front(cutting, bits).symbol;
    *output = out;
    return static_cast<long>(written - front);
}

// Snapshots of the hash after each whole 32-digit fill of its first round.
// Mixing changes one digit per step, so the fills in front of the changed
// digit come out the same and are taken from here instead of hashed again.
struct hash_cache {
    uint8_t (*snapshots)[64] = nullptr;  // state, then block
    size_t chunks = 0;                   // whole 32-digit fills of the buffer
    size_t valid = 0;                    // snapshots true for the buffer as it is
};

std::atomic<bool> g_use_hash_cache{true};

void hash_cache_open(hash_cache* cache, size_t length) {
    cache->chunks = g_use_hash_cache ? length / 32 : 0;
    cache->valid = 0;
    cache->snapshots = nullptr;
    if (cache->chunks > 0) {
        // Without memory the hash simply runs from the start every time.
        cache->snapshots = static_cast<uint8_t(*)[64]>(std::malloc(cache->chunks * 64));
        if (cache->snapshots == nullptr) cache->chunks = 0;
    }
}

void hash_cache_close(hash_cache* cache) {
    wipe_free(cache->snapshots, cache->chunks * 64);
    cache->snapshots = nullptr;
}

void hash_cache_changed(hash_cache* cache, size_t position) {
    if (cache->valid > position / 32) cache->valid = position / 32;
}

// Keyed hash of a digit buffer, reduced modulo 62.
int keyed_hash(const uint8_t* buffer, size_t length, const char* key, hash_cache* cache) {
    constexpr uint32_t kLargestUnbiased = 4294967291u;  // 2^32 - 1 - (2^32 mod 62)
    const uint8_t* const end = buffer + length;
    uint8_t state[32] = {};
    uint8_t block[32] = {};
    const size_t resume = cache->valid;
    if (resume > 0) {
        std::memcpy(state, cache->snapshots[resume - 1], 32);
        std::memcpy(block, cache->snapshots[resume - 1] + 32, 32);
    }
    rijndael_schedule schedule;
    bool first_round = true;
    int result = -1;
    while (result < 0) {
        const uint8_t* read = buffer;
        bool in_buffer = true;
        bool more = true;
        if (first_round && resume > 0) {
            // Carry on after the last cached fill as the uncached hash would:
            // switch to the key at the buffer's end, stop in front of a 0.
            read = buffer + 32 * resume;
            if (read == end) {
                read = reinterpret_cast<const uint8_t*>(key);
                in_buffer = false;
            }
            more = *read != 0;
        }
        while (more) {
            const size_t chunk = static_cast<size_t>(read - buffer) / 32;
            const bool cacheable =
                first_round && in_buffer && chunk == cache->valid && chunk < cache->chunks;
            for (int i = 0; i < 32; ++i) {
                if (!in_buffer && *read == 0) break;
                state[i] ^= *read++;
                if (in_buffer && read == end) {
                    read = reinterpret_cast<const uint8_t*>(key);
                    in_buffer = false;
                }
            }
            rijndael_key_setup(&schedule, state, 256, 256);
            rijndael_encrypt_block(&schedule, block);
            if (cacheable) {
                std::memcpy(cache->snapshots[chunk], state, 32);
                std::memcpy(cache->snapshots[chunk] + 32, block, 32);
                cache->valid = chunk + 1;
            }
            // A zero digit at a fill boundary ends the hash there, as the
            // server does; the key is then not read at all.
            more = *read != 0;
        }
        first_round = false;

        for (int w = 0; w < 8 && result < 0; ++w) {
            const uint32_t word = uint32_t{block[4 * w]} | uint32_t{block[4 * w + 1]} << 8 |
                                  uint32_t{block[4 * w + 2]} << 16 |
                                  uint32_t{block[4 * w + 3]} << 24;
            if (word <= kLargestUnbiased) result = static_cast<int>(word % kDigitBase);
        }
        // All eight words too large: hash the buffer again from its start,
        // keeping state and block.
    }
    rijndael_wipe(&schedule);
    explicit_bzero(state, sizeof state);
    explicit_bzero(block, sizeof block);
    return result;
}

void mix_forward(uint8_t* digits, size_t length, const char* key) {
    hash_cache cache;
    hash_cache_open(&cache, length);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < length; ++i) {
            const int v = digits[i];
            digits[i] = 0;
            hash_cache_changed(&cache, i);
            const int h = keyed_hash(digits, length, key, &cache);
            digits[i] = static_cast<uint8_t>((v + h) % kDigitBase);
            hash_cache_changed(&cache, i);
        }
    }
    hash_cache_close(&cache);
}

// Each step sees the buffer exactly as the forward step at the same
// position saw it, so it takes the same hash away again.
void mix_inverse(uint8_t* digits, size_t length, const char* key) {
    hash_cache cache;
    hash_cache_open(&cache, length);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = length; i-- > 0;) {
            const int v = digits[i];
            digits[i] = 0;
            hash_cache_changed(&cache, i);
            const int h = keyed_hash(digits, length, key, &cache);
            digits[i] = static_cast<uint8_t>((kDigitBase + v - h) % kDigitBase);
            hash_cache_changed(&cache, i);
        }
    }
    hash_cache_close(&cache);
}

bool usable_key(const char* key) {
    return key != nullptr && key[0] != '\0';
}

}  // namespace

char* scramble_text(const char* text, const char* key) {
    if (text == nullptr || !usable_key(key)) return nullptr;
    const size_t length = std::strlen(text);

    // Two leading zero digits, then the recoded text; the buffer becomes the
    // result in place, with room for the terminating NUL.
    uint8_t* digits = nullptr;
    const long n = recode_bits(reinterpret_cast<const uint8_t*>(text), length, kByteCode,
                               kDigitCode, true, 2, &digits);
    if (n < 0) return nullptr;
    const size_t total = static_cast<size_t>(n) + 2;
    digits[0] = 0;
    digits[1] = 0;

    mix_forward(digits, total, key);
    for (size_t i = 0; i < total; ++i) digits[i] = static_cast<uint8_t>(kAlphabet[digits[i]]);
    digits[total] = '\0';
    return reinterpret_cast<char*>(digits);
}

char* unscramble_text(const char* text, const char* key) {
    if (text == nullptr || !usable_key(key)) return UNSCRAMBLE_INVALID;
    const size_t length = std::strlen(text);
    if (length < 2) return UNSCRAMBLE_INVALID;

    uint8_t* digits = static_cast<uint8_t*>(std::malloc(length));
    if (digits == nullptr) return nullptr;
    for (size_t i = 0; i < length; ++i) {
        const int d = kCharDigits.value[static_cast<unsigned char>(text[i])];
        if (d < 0) {
            std::free(digits);
            return UNSCRAMBLE_INVALID;
        }
        digits[i] = static_cast<uint8_t>(d);
    }

    mix_inverse(digits, length, key);
    if (digits[0] != 0 || digits[1] != 0) {
        wipe_free(digits, length);
        return UNSCRAMBLE_INVALID;
    }

    uint8_t* bytes = nullptr;
    const long n = recode_bits(digits + 2, length - 2, kDigitCode, kByteCode, false, 0, &bytes);
    wipe_free(digits, length);
    if (n < 0) return nullptr;
    const size_t count = static_cast<size_t>(n);
    if (std::memchr(bytes, 0, count) != nullptr) {
        wipe_free(bytes, count);
        return UNSCRAMBLE_INVALID;
    }
    bytes[count] = '\0';
    return reinterpret_cast<char*>(bytes);
}

namespace {

int system_scrambler(int restore, const char* text, const char* key, char* output, int size) {
    if (!text || !output || size <= 0) return -1;
    char* r = restore ? unscramble_text(text, key) : scramble_text(text, key);
    if (!r || r == UNSCRAMBLE_INVALID) return -1;
    const size_t n = std::strlen(r);
    const bool fits = n < size_t(size);
    if (fits) std::memcpy(output, r, n + 1);
    std::free(r);
    return fits ? 0 : -1;
}

}  // namespace

void scrambler_use_hash_cache(bool use) {
    g_use_hash_cache = use;
}

void scrambler_register_system() {
    SystemSetScrambler(system_scrambler);
}
