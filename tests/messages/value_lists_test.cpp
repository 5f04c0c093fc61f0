// Tests of variable value lists over the real list table: number values
// stored right-aligned so they sort by number, duplicates refused in their
// stored form, counting and deleting one variable's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/value_lists.h"
#include "messages/variable_references.h"
#include "tests/messages/message_texts_fixture.h"

namespace {

using texttest::MessageTextsTest;

class ValueListsTest : public MessageTextsTest {
  protected:
    // The stored values of a variable's entries in key 5 order.
    std::vector<std::string> values(const char* name) {
        std::vector<std::string> out;
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        l->dls_kind = LIST_VALUE_ENTRY;
        dbtest::fill(l->dls_name, name);
        db_list_setkey(5);
        for (int r = db_list_find();
             r > 0 && l->dls_kind == LIST_VALUE_ENTRY && trimmed(l->dls_name, 31) == name;
             r = db_list_next())
            out.push_back(std::string(l->dls_description, 19));
        return out;
    }
};

TEST_F(ValueListsTest, NumberValuesSortAsNumbersAndDuplicatesAreRefused) {
    define("#floor", "#value");
    for (const char* v : {"100", "5", "42"})
        EXPECT_GT(ListAddValueListEntry("#floor", "#value", 0, v, ""), 0);
    EXPECT_EQ(ListAddValueListEntry("#floor", "#value", 0, "42", ""), 0);
    EXPECT_EQ(ListAddValueListEntry("#floor", "#value", 0, "042", ""), 0);  // the same number
    const std::vector<std::string> want = {std::string(18, ' ') + "5", std::string(17, ' ') + "42",
                                           std::string(16, ' ') + "100"};
    EXPECT_EQ(values("#floor"), want);
    EXPECT_EQ(ListValueListEntryExists("#floor", "42", "#value"), 1);
    EXPECT_EQ(ListValueListEntryExists("#floor", "43", "#value"), 0);
    EXPECT_EQ(ListCountValueListEntries("#floor"), 3);
}

TEST_F(ValueListsTest, TextValuesCountDeleteAndTheCurrentEntry) {
    define("#colour", "#text20");
    define("#shape", "#text20");
    for (const char* v : {"red", "green", "blue"})
        EXPECT_GT(ListAddValueListEntry("#colour", "#text20", 'C', v, "SAFETY"), 0);
    EXPECT_EQ(ListAddValueListEntry("#colour", "#text20", 'C', "red", ""), 0);
    EXPECT_GT(ListAddValueListEntry("#shape", "#text20", 0, "round", ""), 0);
    EXPECT_GT(ListFindValueListEntry("#colour", "green"), 0);
    EXPECT_EQ(trimmed(db_list_record()->dls_restrict_list, 31), "SAFETY");
    EXPECT_EQ(ListFindValueListEntry("#colour", "purple"), 0);
    EXPECT_EQ(ListVariableHasValueList("#colour"), 1);
    EXPECT_EQ(ListVariableHasValueList("#city"), 0);

    ASSERT_EQ(VariableParseReference("#colour", 0), 0);
    string_copy_max(variable_value_buffer, "orange", sizeof variable_value_buffer);
    EXPECT_EQ(ListFindCurrentValueEntry(), 1);  // "red" sorts after it
    EXPECT_EQ(trimmed(db_list_record()->dls_description, 80), "red");
    string_copy_max(variable_value_buffer, "zebra", sizeof variable_value_buffer);
    EXPECT_EQ(ListFindCurrentValueEntry(), 0);

    EXPECT_EQ(ListDeleteValueList("#colour"), 3);
    EXPECT_EQ(ListCountValueListEntries("#colour"), 0);
    EXPECT_EQ(ListCountValueListEntries("#shape"), 1);
}

TEST_F(ValueListsTest, EntriesOfAnUndefinedNameAreNotCounted) {
    EXPECT_GT(ListAddValueListEntry("#loose", "#text20", 0, "a", ""), 0);
    EXPECT_EQ(ListCountValueListEntries("#loose"), 0);
    EXPECT_EQ(ListDeleteValueList("#loose"), 1);
}

}  // namespace

TEST_F(ValueListsTest, ValueTextOfTheBufferByKind) {
    struct Case {
        const char* kind;
        const char* value;
        std::string stored;  // the 79 characters of the value field
    };
    // Record texts are Windows-1252 bytes: 87 of them, cut at 79.
    const std::string long_text = "\xC9vacuation imm\xE9" "diate du b\xE2timent B par l'escalier "
                                  "nord, sans ascenseur, vers le parking";
    const Case cases[] = {
        {"#value", "42", std::string(17, ' ') + "42" + std::string(60, ' ')},
        {"?value", "-7", std::string(17, ' ') + "-7" + std::string(60, ' ')},
        {"#value", "12abc", std::string(17, ' ') + "12" + std::string(60, ' ')},
        {"#value", "", std::string(18, ' ') + "0" + std::string(60, ' ')},
        {"#text20", "42", "42" + std::string(77, ' ')},
        {"#value ", "42", "42" + std::string(77, ' ')},  // the kind compares whole
        {"#text80", long_text.c_str(), long_text.substr(0, 79)},
    };
    _list* l = db_list_record();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.value);
        std::memset(l->dls_description, 'x', sizeof l->dls_description);
        std::memset(l->dls_name, 'n', sizeof l->dls_name);
        ListSetValueText(c.kind, c.value);
        EXPECT_EQ(std::string(l->dls_description), c.stored);
        EXPECT_EQ(l->dls_name[0], 'n');  // only the value field is written
    }
}
