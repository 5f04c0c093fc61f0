// Tests of the message-variable definitions: the kind lengths as one table,
// the definition look-up that cuts a value, the four names defined without a
// record, the kind tests, the conversion codes and the stream settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "database/tables/messages/stream.h"
#include "messages/variable_definitions.h"
#include "tests/messages/lists_fixture.h"

namespace {

using listtest::ListsTest;

class VariableTest : public ListsTest {
  protected:
    static int define(const char* name, const char* kind) {
        const int r = add_list({LIST_VARIABLE, name});
        string_copy_max(db_list_record()->dls_var_kind, kind, sizeof(_list::dls_var_kind));
        db_list_write();
        return r;
    }
};

TEST(VariableKinds, LongestValueOfEachKind) {
    const struct {
        const char* kind;
        int longest;
    } cases[] = {
        {"#text20", 20},
        {"?text20", 20},
        {"#text30", 30},
        {"#subject", 30},
        {"?subject", 30},
        {"#value", 10},
        {"#digit", 1},
        {"?digit", 1},
        {"#digits", 20},
        {"#audio", 6},
        {"#pin", 10},
        {"#pinsilent", 10},
        {"#msgcode", 20},
        {"#one_to_ten", 4},
        {"#phone", 12},
        {"?callphone", 12},
        {"#sender_phone", 12},
        {"?sender_phone", -1},
        {"#recipient_phone", 12},
        {"#recipient_callat", 12},
        {"?recipient_callat", -1},
        {"#sender_callat", 12},
        {"#date", -1},
        {"#TEXT20", -1},
        {"#text20 ", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message_variable_kind_length(c.kind), c.longest) << c.kind;
}

TEST_F(VariableTest, DefinitionCutsTheValueToItsKind) {
    const int t20 = define("#reason", "#text20");
    const int digit = define("?answer", "?digit");
    const int callat = define("#where", "#recipient_callat");
    const int date = define("#when", "#date");
    const int odd = define("#odd", "#unknown");
    const struct {
        const char* name;
        int record;
        const char* value;
        const char* kept;
    } cases[] = {
        {"#reason", t20, "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST"},
        {"#reason", t20, "SHORT", "SHORT"},
        {"?answer", digit, "123", "1"},
        {"#where", callat, "5551234567890", "555123456789"},
        {"#when", date, "2024-01-02 and more text", "2024-01-02 and more text"},
        {"#odd", odd, "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345"},
    };
    for (const auto& c : cases) {
        char value[64];
        string_copy_max(value, c.value, sizeof value);
        EXPECT_EQ(ListVariableDefinition(c.name, value), c.record) << c.name;
        EXPECT_STREQ(value, c.kept) << c.name;
    }
    char value[64] = "untouched";
    EXPECT_EQ(ListVariableDefinition("#undefined", value), 0);
    EXPECT_EQ(ListFindVariable("#reason"), t20);
    EXPECT_EQ(ListFindVariable("#REASON"), 0);
}

TEST_F(VariableTest, ReservedNamesCountAsDefinedWithoutARecord) {
    namespace v = system_message_variables;
    for (const char* name :
         {v::launch_pin, v::multiple_choices, v::multiple_answer, "#Sent To Two"}) {
        char value[64] = "a value longer than any kind would keep it";
        db_list_record()->dls_scope = 9;
        EXPECT_EQ(ListVariableDefinition(name, value), 1) << name;
        EXPECT_STREQ(value, "a value longer than any kind would keep it");
        EXPECT_EQ(db_list_record()->dls_scope, 1);  // a local variable
    }
    char value[8] = "x";
    EXPECT_EQ(ListVariableDefinition("#Sent", value), 0);
    EXPECT_EQ(ListVariableDefinition("#sender", value), 0);
}

TEST_F(VariableTest, FindVariableAsksNothingForANameWithoutMark) {
    define("#x", "#text20");
    for (const char* name : {"reason", "                    #late", "", " #x"}) {
        std::memset(db_list_record(), 'Q', sizeof(_list));
        EXPECT_EQ(ListFindVariable(name), 0) << name;
        EXPECT_EQ(db_list_record()->res_id[0], 'Q') << name;
    }
    EXPECT_EQ(ListFindVariable(nullptr), 0);
}

TEST_F(VariableTest, KindTestsLookAtTheBuffer) {
    for (const char* kind : {"#date", "?date", "#curdate", "?curdate"}) {
        string_copy_max(db_list_record()->dls_var_kind, kind, 20);
        EXPECT_EQ(ListVariableIsDate(), 1) << kind;
        EXPECT_EQ(ListVariableIsValue(), 0) << kind;
    }
    for (const char* kind : {"#value", "?value"}) {
        string_copy_max(db_list_record()->dls_var_kind, kind, 20);
        EXPECT_EQ(ListVariableIsValue(), 1) << kind;
    }
    string_copy_max(db_list_record()->dls_var_kind, "#dates", 20);
    EXPECT_EQ(ListVariableIsDate(), 0);
}

TEST(VariableCodes, ConversionAndNameFormatCodes) {
    const struct {
        const char* kind;
        int conversion;
        int name_or_pin;
    } cases[] = {
        {"?value", 15, 0},
        {"#value", 15, 0},
        {"#lastfirst", 9, 1},
        {"?lastfirst", 0, 0},
        {"#firstlasti", 1, 1},
        {"?lastfirsti", 2, 1},
        {"#fullnametitle", 11, 1},
        {"#deviceowner", 7, 1},
        {"?deviceowner", 0, 0},
        {"#dnis_firstname", 3, 1},
        {"#dnis_lastname", 8, 1},
        {"?lasttitle", 10, 1},
        {"#date", 12, 0},
        {"?time", 13, 0},
        {"#dtsec", 14, 0},
        {"#curdate", 0, 0},
        {"", 0, 0},
        {"#pin", 0, 1},
        {"?pin", 0, 0},
        {"#text20", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListVariableConversionCode(c.kind), c.conversion) << c.kind;
        EXPECT_EQ(ListKindIsNameOrPin(c.kind), c.name_or_pin) << c.kind;
    }
    EXPECT_EQ(ListPersonNameFormatCode(nullptr), 0);
}

TEST_F(VariableTest, StreamVariableSettings) {
    _forw* f = db_forw_record();
    std::memset(f, 0, sizeof *f);
    std::memcpy(f->res_id, "ABC", 4);
    std::snprintf(f->dfw_stream, sizeof f->dfw_stream, "%11ld", 42L);
    string_copy_pad(f->dfw_name, "#reason", sizeof f->dfw_name);
    f->dfw_settings[0] = 3;
    f->dfw_settings[1] = 9;
    f->dfw_settings[2] = 4;
    f->dfw_settings[3] = 5;
    f->dfw_setting_value = 77;
    ASSERT_GT(db_forw_add(), 0);
    int second = 0, third = 0, fourth = 0;
    long value = 0;
    EXPECT_EQ(StreamVariableSettings(42, "#reason", &second, &third, &fourth, &value), 3);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(third, 4);
    EXPECT_EQ(fourth, 5);
    EXPECT_EQ(value, 77);
    // Out-of-range settings read as their defaults.
    ASSERT_GT(db_forw_setcur(db_forw_getcur()), 0);
    f->dfw_settings[0] = 9;
    f->dfw_settings[1] = 6;
    db_forw_write();
    EXPECT_EQ(StreamVariableSettings(42, "#reason", &second, &third, &fourth, &value), 0);
    EXPECT_EQ(second, 8);
    // No such variable.
    EXPECT_EQ(StreamVariableSettings(43, "#reason", &second, &third, &fourth, &value), 0);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(fourth, 0);
    EXPECT_EQ(value, 0);
}

}  // namespace
