// The operation table of command lists and the look-ups over it (see
// command_list_operations.h). The table is built once from its two
// dimensions (36 operations by ten triggers) and the rows of the four
// operations that stand between and after the blocks; the two codes that do
// not follow the naming rule are set by hand after the build, as the stored
// lines carry them.
#include "commands/command_lists/command_list_operations.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "foundation/strings.h"

namespace {

struct standard_operation {
    const char* base;
    const char* label;
    const char* digits;
};

constexpr standard_operation kStandard[36] = {
    {"SETVAR", "Set A = To B      ", "000"}, {"SETVMG", "Set VM Greeting   ", "600"},
    {"CONFER", "Conference        ", "601"}, {"FORWRD", "Forward Msgs      ", "005"},
    {"CHGLOC", "Chg Visual Group  ", "010"}, {"CHGAUD", "Chg Audio Group   ", "015"},
    {"CHGPGL", "Chg Pager Location", "010"}, {"CHGDEL", "Chg Msg Delivery  ", "011"},
    {"CHGBUT", "Chg Button Message", "012"}, {"CHGWHT", "Chg Whiteboard    ", "013"},
    {"CHGCAT", "Chg Call At       ", "014"}, {"CHGCPG", "Chg Text Device 1 ", "020"},
    {"CHGIPG", "Chg Text Device 2 ", "021"}, {"CHGMAP", "Chg Mobile App    ", "022"},
    {"LAUNCH", "Launch Message    ", "100"}, {"TERMIN", "Reply Msg         ", "200"},
    {"EXECUT", "Execute Program   ", "300"}, {"ADDBTA", "Add A + B = C     ", "400"},
    {"SUBBFA", "Sub A - B = C     ", "401"}, {"MULBTA", "Multiply A * B = C", "402"},
    {"DIVBFA", "Divide A / B = C  ", "403"}, {"MODBTA", "Modulo B mod A = C", "404"},
    {"A_EQ_B", "IF A = B          ", "410"}, {"A_NE_B", "IF A not = B      ", "420"},
    {"A_LT_B", "IF A < B          ", "430"}, {"A_LE_B", "IF A < or = B     ", "430"},
    {"A_GT_B", "IF A > B          ", "440"}, {"A_GE_B", "IF A > or = B     ", "440"},
    {"ADDLIS", "Include in List   ", "500"}, {"REMLIS", "Exclude from List ", "505"},
    {"SAVEBH", "Save Button Hist  ", "506"}, {"NEXT  ", "Next              ", "900"},
    {"PREV  ", "Previous          ", "901"}, {"LCHNA ", "Launch not active ", "902"},
    {"CANCL ", "Cancel Message    ", "903"}, {"REFRES", "Refresh Screen    ", "904"},
};

struct trigger_block {
    int first_row;
    char letter;
    const char* trigger;
    const char* text;
    char digit;
};

constexpr trigger_block kBlocks[10] = {
    {CL_BLOCK_LAUNCH, 'L', "LNH", "on Launch", '1'},
    {CL_BLOCK_EXPIRE, 'E', "EXP", "on Expire", '2'},
    {CL_BLOCK_CLOSE, 'T', "TER", "on Close", '3'},
    {CL_BLOCK_YES, 'Y', "YES", "on Close Yes", '4'},
    {CL_BLOCK_NO, 'N', "NO ", "on Close No", '5'},
    {CL_BLOCK_DONTKNOW, 'D', "DNT", "on Dont Know", '6'},
    {CL_BLOCK_UPDATE, 'U', "UPD", "on Update", '7'},
    {CL_BLOCK_ANSWER, 'A', "ANS", "on Answer", 'A'},
    {CL_BLOCK_NOANSWER, 'R', "REJ", "on No Answer", 'R'},
    {CL_BLOCK_HANGUP, 'H', "HNG", "on Hangup", 'H'},
};

// The blocks whose rows belong to the classes: Launch, Expire, Close, Close
// Yes, Close No, Dont Know and Update.
constexpr int kClassBlocks[7] = {CL_BLOCK_LAUNCH, CL_BLOCK_EXPIRE,   CL_BLOCK_CLOSE, CL_BLOCK_YES,
                                 CL_BLOCK_NO,     CL_BLOCK_DONTKNOW, CL_BLOCK_UPDATE};

void set(command_list_operation& r, const char* code, const char* base, const char* trigger,
         const char* text, const char* label, const char* number) {
    string_copy_max(r.code, code, sizeof r.code);
    string_copy_max(r.base, base, sizeof r.base);
    string_copy_max(r.trigger, trigger, sizeof r.trigger);
    string_copy_max(r.trigger_text, text, sizeof r.trigger_text);
    string_copy_max(r.label, label, sizeof r.label);
    string_copy_max(r.number, number, sizeof r.number);
}

// The rows of PROMPT, TRANS_ and PRSTR_: one per trigger, the close row with
// the letter R although its trigger is TER.
struct side_trigger {
    char letter;
    const char* trigger;
    const char* text;
};
constexpr side_trigger kSideTriggers[6] = {
    {'L', "LNH", "on Launch"},   {'R', "TER", "on Close"},     {'Y', "YES", "on Close Yes"},
    {'N', "NO ", "on Close No"}, {'D', "DNT", "on Dont know"}, {'U', "UPD", "on Update"},
};

std::array<command_list_operation, COMMAND_LIST_OPERATION_ROWS> build() {
    std::array<command_list_operation, COMMAND_LIST_OPERATION_ROWS> rows{};
    for (const trigger_block& b : kBlocks)
        for (int p = 0; p < 36; ++p) {
            const standard_operation& o = kStandard[p];
            char code[8];
            std::snprintf(code, sizeof code, "%.6s%c", o.base, b.letter);
            for (char* c = code; *c; ++c)
                if (*c == ' ') *c = '_';
            char number[5];
            std::snprintf(number, sizeof number, "%c%s", b.digit, o.digits);
            set(rows[size_t(b.first_row + p)], code, o.base, b.trigger, b.text, o.label, number);
        }
    set(rows[CL_ROW_STOPLL], "STOPLL ", "BREAK ", "LNH", "on Lauch", "Break Msg Loop    ", "1400");
    set(rows[CL_ROW_STOPLE], "STOPLE ", "BREAK ", "EXP", "on Expire", "Break Msg Loop    ", "2400");
    set(rows[CL_ROW_STOPLT], "STOPLT ", "BREAK ", "TER", "on Close", "Break Msg Loop    ", "3400");
    struct side {
        int first_row;
        const char* base;
        const char* label;
        const char* numbers[6];
        int count;
    };
    const side sides[3] = {
        {255, "PROMPT", "Prompt User       ", {"8000", "8100", "8200", "8300", "8400", "8500"}, 6},
        {261, "TRANS_", "Call Transfer     ", {"A000", "A100", "A200", "A300", "A400"}, 5},
        {266, "PRSTR_", "Prompt User Stream", {"9000", "9100", "9200", "9300", "9400", "9500"}, 6},
    };
    for (const side& s : sides)
        for (int i = 0; i < s.count; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "%s%c", s.base, kSideTriggers[i].letter);
            set(rows[size_t(s.first_row + i)], code, s.base, kSideTriggers[i].trigger,
                kSideTriggers[i].text, s.label, s.numbers[i]);
        }
    set(rows[CL_ROW_TERMINB], "TERMINB", "TERMIN", "BEF", "on Before Launch", "Reply Msg         ",
        "0001");
    set(rows[COMMAND_LIST_NONE_ROW], "", "999999", "999", "on Launch", "none              ",
        "9999");
    set(rows[382], "       ", "      ", "   ", "         ", "                  ", "0000");
    // The two stored codes that break the rule.
    string_copy_max(rows[CL_BLOCK_YES + CL_A_GT_B].code, "A_LG_BY", 8);
    string_copy_max(rows[CL_BLOCK_DONTKNOW + CL_TERMIN].code, "TEMINND", 8);
    return rows;
}

const auto& table() {
    static const auto rows = build();
    return rows;
}

// A code compares over its 7 characters and must end there (a record field
// holds 7 characters and a NUL).
bool same_code(const char* code, const char* row_code) {
    return std::strncmp(code, row_code, 8) == 0;
}

// True when the code is the code of a class row of one of the positions.
bool in_class(const char* code, std::initializer_list<int> positions) {
    if (!code || !*code) return false;
    for (int block : kClassBlocks)
        for (int p : positions)
            if (same_code(code, table()[size_t(block + p)].code)) return true;
    return false;
}

bool pair_in_class(const char* base, const char* trigger, bool (*test)(const char*)) {
    const int row = command_list_find_row(base, trigger);
    return row >= 0 && test(table()[size_t(row)].code);
}

command_list_context g_context{};

}  // namespace

const command_list_operation* command_list_operations() {
    return table().data();
}

int command_list_find_row(const char* base, const char* trigger) {
    if (!base || !trigger) return -1;
    for (int r = 0; r < COMMAND_LIST_NONE_ROW; ++r) {
        const command_list_operation& o = table()[size_t(r)];
        if (std::strcmp(base, o.base) == 0 && std::strcmp(trigger, o.trigger) == 0) return r;
    }
    return -1;
}

int command_list_code_row(const char* code) {
    if (!code) return 0;
    for (int r = 0; r < COMMAND_LIST_NONE_ROW; ++r)
        if (same_code(code, table()[size_t(r)].code)) return r;
    return 0;
}

int command_list_operation_kind(const char* base) {
    struct kind {
        const char* base;
        int position;
    };
    static constexpr kind kKinds[] = {
        {"FORWRD", CL_FORWRD}, {"LAUNCH", CL_LAUNCH}, {"CHGLOC", CL_CHGLOC}, {"CHGAUD", CL_CHGAUD},
        {"CHGCPG", CL_CHGCPG}, {"CHGIPG", CL_CHGIPG}, {"CHGMAP", CL_CHGMAP}, {"CHGDEL", CL_CHGDEL},
        {"CHGBUT", CL_CHGBUT}, {"CHGWHT", CL_CHGWHT}, {"CHGCAT", CL_CHGCAT}, {"CHGPGL", CL_CHGPGL},
        {"SETVMG", CL_SETVMG},
    };
    if (!base) return -1;
    for (const kind& k : kKinds)
        if (std::strcmp(base, k.base) == 0) return k.position;
    return -1;
}

void command_list_register_services() {
    table_services s = db_table_services();
    s.command_list_operation_kind = command_list_operation_kind;
    db_register_table_services(&s);
}

// clang-format off
bool command_list_is_forward(const char* c) { return in_class(c, {CL_FORWRD}); }
bool command_list_is_change_location(const char* c) { return in_class(c, {CL_CHGLOC}); }
bool command_list_is_change_delivery(const char* c) { return in_class(c, {CL_CHGDEL}); }
bool command_list_is_change_button(const char* c) { return in_class(c, {CL_CHGBUT}); }
bool command_list_is_change_whiteboard(const char* c) { return in_class(c, {CL_CHGWHT}); }
bool command_list_is_change_text_device(const char* c) { return in_class(c, {CL_CHGCPG, CL_CHGIPG, CL_CHGMAP}); }
bool command_list_is_execute(const char* c) { return in_class(c, {CL_EXECUT}); }
bool command_list_is_arithmetic(const char* c) { return in_class(c, {CL_ADDBTA, CL_SUBBFA, CL_MULBTA, CL_DIVBFA, CL_MODBTA}); }
bool command_list_is_condition(const char* c) { return in_class(c, {CL_A_EQ_B, CL_A_NE_B, CL_A_LT_B, CL_A_GT_B, CL_A_LE_B, CL_A_GE_B}); }
bool command_list_is_launch_not_active(const char* c) { return in_class(c, {CL_LCHNA}); }
bool command_list_is_cancel(const char* c) { return in_class(c, {CL_CANCL}); }
bool command_list_is_set_variable(const char* c) { return in_class(c, {CL_SETVAR}); }
bool command_list_is_set_greeting(const char* c) { return in_class(c, {CL_SETVMG}); }
bool command_list_is_conference(const char* c) { return in_class(c, {CL_CONFER}); }
bool command_list_is_refresh(const char* c) { return in_class(c, {CL_REFRES}); }
bool command_list_is_change_call_at(const char* c) { return in_class(c, {CL_CHGCAT}); }
bool command_list_is_change_audio_group(const char* c) { return in_class(c, {CL_CHGAUD}); }
bool command_list_is_next(const char* c) { return in_class(c, {CL_NEXT}); }
bool command_list_is_previous(const char* c) { return in_class(c, {CL_PREV}); }
bool command_list_is_include(const char* c) { return in_class(c, {CL_ADDLIS}); }
bool command_list_is_exclude(const char* c) { return in_class(c, {CL_REMLIS}); }
bool command_list_is_save_button_history(const char* c) { return in_class(c, {CL_SAVEBH}); }
// clang-format on

// The transfer rows stand outside the blocks: its five rows 261 to 265.
bool command_list_is_transfer(const char* code) {
    if (!code || !*code) return false;
    for (int r = 261; r <= 265; ++r)
        if (same_code(code, table()[size_t(r)].code)) return true;
    return false;
}

// Each pair test finds the row of (base code, trigger code) and asks its class.
// clang-format off
bool command_list_pair_is_forward(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_forward); }
bool command_list_pair_is_change_location(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_change_location); }
bool command_list_pair_is_change_delivery(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_change_delivery); }
bool command_list_pair_is_change_button(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_change_button); }
bool command_list_pair_is_change_whiteboard(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_change_whiteboard); }
bool command_list_pair_is_change_text_device(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_change_text_device); }
bool command_list_pair_is_execute(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_execute); }
bool command_list_pair_is_arithmetic(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_arithmetic); }
bool command_list_pair_is_condition(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_condition); }
bool command_list_pair_is_launch_not_active(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_launch_not_active); }
bool command_list_pair_is_cancel(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_cancel); }
bool command_list_pair_is_set_variable(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_set_variable); }
bool command_list_pair_is_transfer(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_transfer); }
bool command_list_pair_is_set_greeting(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_set_greeting); }
bool command_list_pair_is_conference(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_conference); }
bool command_list_pair_is_refresh(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_refresh); }
bool command_list_pair_is_change_call_at(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_change_call_at); }
bool command_list_pair_is_change_audio_group(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_change_audio_group); }
bool command_list_pair_is_next(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_next); }
bool command_list_pair_is_previous(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_previous); }
bool command_list_pair_is_include(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_include); }
bool command_list_pair_is_exclude(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_exclude); }
bool command_list_pair_is_save_button_history(const char* b, const char* t) { return pair_in_class(b, t, command_list_is_save_button_history); }
// clang-format on

command_list_context& command_list_current() {
    return g_context;
}

void command_list_context_reset() {
    command_list_context& c = g_context;
    c.answer = 0;
    c.instance = 0;
    c.phone_instance = 0;
    c.phone_result = 0;
    c.phone_directory[0] = 0;
    c.phone_message[0] = 0;
    c.default_label[0] = 0;
}

bool command_list_line_of(const char* directory, const char* message, const char* code) {
    const _stst* s = db_start_record();
    if (!s) return false;
    char dir[31], msg[31];
    string_copy_pad(dir, directory ? directory : "", sizeof dir);
    string_copy_pad(msg, message ? message : "", sizeof msg);
    if (std::strncmp(s->res_id, db_system_code, sizeof s->res_id) != 0) return false;
    if (std::strncmp(s->dst_directory, dir, sizeof dir) != 0) return false;
    if (std::strncmp(s->dst_message, msg, sizeof msg) != 0) return false;
    if (code) {
        char op[8];
        string_copy_pad(op, code, sizeof op);
        if (std::strncmp(s->dst_operation, op, sizeof op) != 0) return false;
    }
    return true;
}

bool command_list_first_line(const char* directory, const char* message, const char* code) {
    _stst* s = db_start_record();
    if (!s) return false;
    std::memset(s, 0, sizeof *s);
    string_copy_max(s->res_id, db_system_code, sizeof s->res_id);
    string_copy_pad(s->dst_directory, directory ? directory : "", sizeof s->dst_directory);
    string_copy_pad(s->dst_message, message ? message : "", sizeof s->dst_message);
    if (code) string_copy_pad(s->dst_operation, code, sizeof s->dst_operation);
    // Whoever ran before may have left another key selected.
    db_start_setkey(1);
    return db_start_find() > 0 && command_list_line_of(directory, message, code);
}
