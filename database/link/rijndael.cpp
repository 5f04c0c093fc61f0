// Rijndael, written from the cipher's published description: a state of 4
// rows by Nb columns, SubBytes, ShiftRows, MixColumns and AddRoundKey, with
// the key expansion that handles Nk = 4, 6 and 8.
//
// The state is held as Nb column words (row r in bits 8r..8r+7), so that one
// encryption round is, per column, four table look-ups that do SubBytes and
// MixColumns at once, and one exclusive or with the round key. The text
// scrambler sets up a new key and encrypts one block for every 32 digits it
// hashes, thousands of times for one long text: both are on its hot path.
// Decryption is not, and keeps the steps one by one.
#include "database/link/rijndael.h"

#include <cstring>

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t gf_mul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
        b >>= 1;
    }
    return product;
}

constexpr uint8_t rotl8(uint8_t x, int n) {
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr uint32_t rotl32(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Plain arrays rather than std::array: a debug build (the tests', with or
// without sanitizers) does not inline operator[], and these are read a few
// thousand times for every block.
struct tables {
    uint8_t sbox[256]{};
    uint8_t inverse_sbox[256]{};
    // encrypt[r][x]: the column that MixColumns makes of S(x) in row r and
    // zeros elsewhere; the four tables are rotations of one another.
    uint32_t encrypt[4][256]{};
    // inverse_mix[x]: the column InvMixColumns makes of x in row 0 and zeros
    // elsewhere; row r's is that word rotated left by 8r bits.
    uint32_t inverse_mix[256]{};
};

// The S-box is the multiplicative inverse (0 maps to 0) followed by the
// affine map b ^ rotl(b,1) ^ rotl(b,2) ^ rotl(b,3) ^ rotl(b,4) ^ 0x63.
// Inverses come from powers of the generator 3.
constexpr tables make_tables() {
    uint8_t power[256]{};
    uint8_t logarithm[256]{};
    uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = static_cast<uint8_t>(i);
        p = gf_mul(p, 3);
    }
    tables t;
    for (int x = 0; x < 256; ++x) {
        const uint8_t inv = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        const uint8_t s = static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^
                                               rotl8(inv, 4) ^ 0x63);
        t.sbox[x] = s;
        t.inverse_sbox[s] = static_cast<uint8_t>(x);
    }
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        // Row 0 of a column (a0, a1, a2, a3) becomes 2a0 ^ 3a1 ^ a2 ^ a3,
        // row 1 a0 ^ 2a1 ^ 3a2 ^ a3, and so on round the rows.
        const uint32_t column = uint32_t{gf_mul(s, 2)} | uint32_t{s} << 8 | uint32_t{s} << 16 |
                                uint32_t{gf_mul(s, 3)} << 24;
        for (int r = 0; r < 4; ++r) t.encrypt[r][x] = r == 0 ? column : rotl32(column, 8 * r);
        const uint8_t b = static_cast<uint8_t>(x);
        t.inverse_mix[x] = uint32_t{gf_mul(b, 14)} | uint32_t{gf_mul(b, 9)} << 8 |
                           uint32_t{gf_mul(b, 13)} << 16 | uint32_t{gf_mul(b, 11)} << 24;
    }
    return t;
}

constexpr tables kTables = make_tables();
static_assert(kTables.sbox[0x00] == 0x63 && kTables.sbox[0x01] == 0x7c &&
              kTables.sbox[0x53] == 0xed && kTables.inverse_sbox[0x63] == 0x00);

// ShiftRows as column indices: after the shift, row r of column c holds what
// row r of column shifted[n][r][c] held (n: 0, 1, 2 for Nb = 4, 6, 8), a
// left rotation of the row by r places, except that eight-column blocks
// rotate rows 2 and 3 by 3 and 4. unshifted undoes it.
struct shift_table {
    uint8_t shifted[3][4][8]{};
    uint8_t unshifted[3][4][8]{};
};

constexpr shift_table make_shift_table() {
    shift_table t;
    for (int n = 0; n < 3; ++n) {
        const int nb = 4 + 2 * n;
        for (int r = 0; r < 4; ++r) {
            const int shift = nb == 8 && r >= 2 ? r + 1 : r;
            for (int c = 0; c < nb; ++c) {
                t.shifted[n][r][c] = static_cast<uint8_t>((c + shift) % nb);
                t.unshifted[n][r][c] = static_cast<uint8_t>((c - shift + nb) % nb);
            }
        }
    }
    return t;
}

constexpr shift_table kShifts = make_shift_table();

int columns_for_bits(int bits) {
    switch (bits) {
        case 128:
            return 4;
        case 192:
            return 6;
        case 256:
            return 8;
        default:
            return 0;
    }
}

// Column c of a block: bytes 4c to 4c + 3, rows 0 to 3.
uint32_t load_column(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void store_column(uint8_t* bytes, uint32_t column) {
    bytes[0] = static_cast<uint8_t>(column);
    bytes[1] = static_cast<uint8_t>(column >> 8);
    bytes[2] = static_cast<uint8_t>(column >> 16);
    bytes[3] = static_cast<uint8_t>(column >> 24);
}

uint32_t sub_word(uint32_t w, const uint8_t* box) {
    return uint32_t{box[w & 0xff]} | uint32_t{box[(w >> 8) & 0xff]} << 8 |
           uint32_t{box[(w >> 16) & 0xff]} << 16 | uint32_t{box[w >> 24]} << 24;
}

}  // namespace

int rijndael_key_setup(rijndael_schedule* schedule, const uint8_t* key, int key_bits,
                       int block_bits) {
    const int nk = columns_for_bits(key_bits);
    if (nk == 0) return -1;
    const int nb = columns_for_bits(block_bits);
    if (nb == 0) return -2;

    schedule->key_columns = nk;
    schedule->block_columns = nb;
    schedule->rounds = (nk > nb ? nk : nb) + 6;

    // Words w[0 .. Nb * (Nr + 1) - 1].
    uint32_t* w = schedule->round_keys;
    const int words = nb * (schedule->rounds + 1);
    for (int i = 0; i < nk; ++i) w[i] = load_column(key + 4 * i);
    // One key's length of words at a time: the first word of each takes
    // RotWord (the first byte to the end), SubWord and the round constant in
    // its first byte; with eight key words the fifth takes SubWord too.
    uint8_t round_constant = 1;
    for (int i = nk; i < words; i += nk) {
        const uint8_t* const box = kTables.sbox;
        w[i] = w[i - nk] ^ sub_word(rotl32(w[i - 1], 24), box) ^ round_constant;
        round_constant = gf_mul(round_constant, 2);
        const int end = i + nk < words ? i + nk : words;
        for (int j = i + 1; j < end; ++j)
            w[j] = w[j - nk] ^ (nk > 6 && j - i == 4 ? sub_word(w[j - 1], box) : w[j - 1]);
    }
    return 0;
}

void rijndael_encrypt_block(const rijndael_schedule* schedule, uint8_t* block) {
    const int nb = schedule->block_columns;
    const auto& shift = kShifts.shifted[(nb - 4) / 2];
    const uint8_t* const row1 = shift[1];
    const uint8_t* const row2 = shift[2];
    const uint8_t* const row3 = shift[3];
    const uint32_t* key = schedule->round_keys;
    uint32_t state[8];
    uint32_t next[8];
    for (int c = 0; c < nb; ++c) state[c] = load_column(block + 4 * c) ^ key[c];
    for (int round = 1; round < schedule->rounds; ++round) {
        key += nb;
        for (int c = 0; c < nb; ++c)
            next[c] = kTables.encrypt[0][state[c] & 0xff] ^
                      kTables.encrypt[1][(state[row1[c]] >> 8) & 0xff] ^
                      kTables.encrypt[2][(state[row2[c]] >> 16) & 0xff] ^
                      kTables.encrypt[3][state[row3[c]] >> 24] ^ key[c];
        std::memcpy(state, next, sizeof next[0] * nb);
    }
    key += nb;
    // The last round has no MixColumns.
    const uint8_t* const box = kTables.sbox;
    for (int c = 0; c < nb; ++c)
        store_column(block + 4 * c, (uint32_t{box[state[c] & 0xff]} |
                                     uint32_t{box[(state[row1[c]] >> 8) & 0xff]} << 8 |
                                     uint32_t{box[(state[row2[c]] >> 16) & 0xff]} << 16 |
                                     uint32_t{box[state[row3[c]] >> 24]} << 24) ^
                                        key[c]);
    explicit_bzero(state, sizeof state);
    explicit_bzero(next, sizeof next);
}

void rijndael_decrypt_block(const rijndael_schedule* schedule, uint8_t* block) {
    const int nb = schedule->block_columns;
    const auto& unshift = kShifts.unshifted[(nb - 4) / 2];
    const uint32_t* key = schedule->round_keys + nb * schedule->rounds;
    uint32_t state[8];
    uint32_t next[8];
    for (int c = 0; c < nb; ++c) state[c] = load_column(block + 4 * c) ^ key[c];
    for (int round = schedule->rounds - 1; round >= 0; --round) {
        key -= nb;
        // InvShiftRows and InvSubBytes, then AddRoundKey.
        for (int c = 0; c < nb; ++c) {
            uint32_t column = 0;
            for (int r = 0; r < 4; ++r)
                column |= uint32_t{kTables.inverse_sbox[(state[unshift[r][c]] >> (8 * r)) & 0xff]}
                          << (8 * r);
            next[c] = column ^ key[c];
        }
        // InvMixColumns, in every round but the last.
        for (int c = 0; c < nb; ++c) {
            if (round == 0) {
                state[c] = next[c];
                continue;
            }
            uint32_t column = kTables.inverse_mix[next[c] & 0xff];
            for (int r = 1; r < 4; ++r)
                column ^= rotl32(kTables.inverse_mix[(next[c] >> (8 * r)) & 0xff], 8 * r);
            state[c] = column;
        }
    }
    for (int c = 0; c < nb; ++c) store_column(block + 4 * c, state[c]);
    explicit_bzero(state, sizeof state);
    explicit_bzero(next, sizeof next);
}

void rijndael_wipe(rijndael_schedule* schedule) {
    explicit_bzero(schedule, sizeof *schedule);
}
