// Rijndael, written from the cipher's published description: byte-oriented
// state of 4 rows by Nb columns, SubBytes, ShiftRows, MixColumns and
// AddRoundKey, with the key expansion that handles Nk = 4, 6 and 8.
#include "database/link/rijndael.h"

#include <array>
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

struct sbox_pair {
    std::array<uint8_t, 256> forward{};
    std::array<uint8_t, 256> inverse{};
};

// The S-box is the multiplicative inverse (0 maps to 0) followed by the
// affine map b ^ rotl(b,1) ^ rotl(b,2) ^ rotl(b,3) ^ rotl(b,4) ^ 0x63.
// Inverses come from powers of the generator 3.
constexpr sbox_pair make_sboxes() {
    std::array<uint8_t, 256> power{};
    std::array<uint8_t, 256> logarithm{};
    uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = static_cast<uint8_t>(i);
        p = gf_mul(p, 3);
    }
    sbox_pair boxes;
    for (int x = 0; x < 256; ++x) {
        uint8_t inv = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        uint8_t s = static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^
                                         rotl8(inv, 4) ^ 0x63);
        boxes.forward[x] = s;
        boxes.inverse[s] = static_cast<uint8_t>(x);
    }
    return boxes;
}

constexpr sbox_pair kBoxes = make_sboxes();
static_assert(kBoxes.forward[0x00] == 0x63 && kBoxes.forward[0x01] == 0x7c &&
              kBoxes.forward[0x53] == 0xed && kBoxes.inverse[0x63] == 0x00);

constexpr std::array<uint8_t, 256> make_mul_table(uint8_t factor) {
    std::array<uint8_t, 256> table{};
    for (int x = 0; x < 256; ++x) table[x] = gf_mul(static_cast<uint8_t>(x), factor);
    return table;
}

constexpr auto kMul2 = make_mul_table(2);
constexpr auto kMul3 = make_mul_table(3);
constexpr auto kMul9 = make_mul_table(9);
constexpr auto kMul11 = make_mul_table(11);
constexpr auto kMul13 = make_mul_table(13);
constexpr auto kMul14 = make_mul_table(14);

// Left rotation of row r for a block of Nb columns. Eight-column blocks
// shift rows 2 and 3 by 3 and 4 instead of 2 and 3.
int row_shift(int block_columns, int row) {
    if (block_columns == 8 && row >= 2) return row + 1;
    return row;
}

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

// State byte (row r, column c) is block[r + 4 * c], as the cipher maps its
// input bytes column by column.
void add_round_key(uint8_t* state, const rijndael_schedule* schedule, int round) {
    const int size = 4 * schedule->block_columns;
    const uint8_t* key = schedule->round_keys + round * size;
    for (int i = 0; i < size; ++i) state[i] ^= key[i];
}

void sub_bytes(uint8_t* state, int size, const std::array<uint8_t, 256>& box) {
    for (int i = 0; i < size; ++i) state[i] = box[state[i]];
}

// direction +1 shifts rows left (encryption), -1 right (decryption).
void shift_rows(uint8_t* state, int block_columns, int direction) {
    uint8_t row_copy[8];
    for (int r = 1; r < 4; ++r) {
        const int shift = row_shift(block_columns, r);
        for (int c = 0; c < block_columns; ++c) row_copy[c] = state[r + 4 * c];
        for (int c = 0; c < block_columns; ++c) {
            int from = (c + direction * shift + 2 * block_columns) % block_columns;
            state[r + 4 * c] = row_copy[from];
        }
    }
}

void mix_columns(uint8_t* state, int block_columns) {
    for (int c = 0; c < block_columns; ++c) {
        uint8_t* col = state + 4 * c;
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = kMul2[a0] ^ kMul3[a1] ^ a2 ^ a3;
        col[1] = a0 ^ kMul2[a1] ^ kMul3[a2] ^ a3;
        col[2] = a0 ^ a1 ^ kMul2[a2] ^ kMul3[a3];
        col[3] = kMul3[a0] ^ a1 ^ a2 ^ kMul2[a3];
    }
}

void inv_mix_columns(uint8_t* state, int block_columns) {
    for (int c = 0; c < block_columns; ++c) {
        uint8_t* col = state + 4 * c;
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = kMul14[a0] ^ kMul11[a1] ^ kMul13[a2] ^ kMul9[a3];
        col[1] = kMul9[a0] ^ kMul14[a1] ^ kMul11[a2] ^ kMul13[a3];
        col[2] = kMul13[a0] ^ kMul9[a1] ^ kMul14[a2] ^ kMul11[a3];
        col[3] = kMul11[a0] ^ kMul13[a1] ^ kMul9[a2] ^ kMul14[a3];
    }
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

    // Words w[0 .. Nb * (Nr + 1) - 1], four bytes each.
    uint8_t* w = schedule->round_keys;
    const int words = nb * (schedule->rounds + 1);
    std::memcpy(w, key, static_cast<size_t>(4 * nk));
    uint8_t round_constant = 1;
    for (int i = nk; i < words; ++i) {
        uint8_t temp[4];
        std::memcpy(temp, w + 4 * (i - 1), 4);
        if (i % nk == 0) {
            // RotWord, SubWord, then the round constant into the first byte.
            const uint8_t first = temp[0];
            temp[0] = kBoxes.forward[temp[1]];
            temp[1] = kBoxes.forward[temp[2]];
            temp[2] = kBoxes.forward[temp[3]];
            temp[3] = kBoxes.forward[first];
            temp[0] ^= round_constant;
            round_constant = kMul2[round_constant];
        } else if (nk > 6 && i % nk == 4) {
            for (uint8_t& b : temp) b = kBoxes.forward[b];
        }
        for (int j = 0; j < 4; ++j) w[4 * i + j] = w[4 * (i - nk) + j] ^ temp[j];
    }
    return 0;
}

void rijndael_encrypt_block(const rijndael_schedule* schedule, uint8_t* block) {
    const int nb = schedule->block_columns;
    const int size = 4 * nb;
    add_round_key(block, schedule, 0);
    for (int round = 1; round < schedule->rounds; ++round) {
        sub_bytes(block, size, kBoxes.forward);
        shift_rows(block, nb, +1);
        mix_columns(block, nb);
        add_round_key(block, schedule, round);
    }
    sub_bytes(block, size, kBoxes.forward);
    shift_rows(block, nb, +1);
    add_round_key(block, schedule, schedule->rounds);
}

void rijndael_decrypt_block(const rijndael_schedule* schedule, uint8_t* block) {
    const int nb = schedule->block_columns;
    const int size = 4 * nb;
    add_round_key(block, schedule, schedule->rounds);
    for (int round = schedule->rounds - 1; round >= 1; --round) {
        shift_rows(block, nb, -1);
        sub_bytes(block, size, kBoxes.inverse);
        add_round_key(block, schedule, round);
        inv_mix_columns(block, nb);
    }
    shift_rows(block, nb, -1);
    sub_bytes(block, size, kBoxes.inverse);
    add_round_key(block, schedule, 0);
}

void rijndael_wipe(rijndael_schedule* schedule) {
    explicit_bzero(schedule, sizeof *schedule);
}
