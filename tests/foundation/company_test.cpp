// The company name and its derived forms, the yes/no bytes, program-type names
// and the voice settings read.
#include "foundation/company.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_root.h"

namespace {

TEST(Company, NameAndDerivedForms) {
    TimeShareSetName("acme  ");
    EXPECT_EQ(TimeShareActive(), 1);
    EXPECT_STREQ(TimeShareGetName(), "acme");
    EXPECT_STREQ(TimeShareGetDotName(), ".acme  ");  // derived forms keep the blanks
    EXPECT_STREQ(TimeShareGetUrlOption(), "&qrv-company=acme  ");
    EXPECT_STREQ(TimeShareGetNameBlank(), "acme   ");
    EXPECT_STREQ(TimeShareGetNameDot(), "acme  .");
    EXPECT_STREQ(TimeShareGetNameDot2(), "acme  .");
    EXPECT_STREQ(TimeShareGetDashName(), "-acme  ");
    EXPECT_STREQ(TimeShareGetCompanyOption(), "-company acme   ");
    EXPECT_STREQ(TimeShareGetNameSlash(), "acme  /");
    EXPECT_STREQ(TimeShareGetSlashName(), "/acme  ");
}

TEST(Company, NoNameEmptiesEveryForm) {
    for (const char* none : {"", " acme", "\racme", "\nacme"}) {
        TimeShareSetName("acme");
        TimeShareSetName(none);
        EXPECT_EQ(TimeShareActive(), 0) << none;
        for (const char* form : {TimeShareGetName(), TimeShareGetDotName(), TimeShareGetUrlOption(),
                                 TimeShareGetCompanyOption(), TimeShareGetSlashName()})
            EXPECT_STREQ(form, "");
    }
    TimeShareSetName(nullptr);
    EXPECT_EQ(TimeShareActive(), 0);
}

TEST(Company, AppendAndInsert) {
    TimeShareSetName("acme");
    char text[32] = "file";
    TimeShareAppendDotName(text, sizeof text);
    EXPECT_STREQ(text, "file.acme");
    char path[64] = "/home/tollgar/log/file.txt";
    TimeShareInsertName(path, sizeof path, '/');
    EXPECT_STREQ(path, "/home/tollgar/log/acme/file.txt");
    TimeShareInsertName(path, sizeof path, '/');  // already holds the slash name
    EXPECT_STREQ(path, "/home/tollgar/log/acme/file.txt");
    char flag[64] = "/etc/tollgar/use_x";
    TimeShareInsertName(flag, sizeof flag, '\\');
    EXPECT_STREQ(flag, "/etc/tollgar/use_x");
    TimeShareSetDisabled(1);
    char off[64] = "/a/b.txt";
    TimeShareInsertName(off, sizeof off, '/');
    EXPECT_STREQ(off, "/a/b.txt");
    TimeShareSetDisabled(0);
    TimeShareSetName("");
    TimeShareAppendDotName(text, sizeof text);
    EXPECT_STREQ(text, "file.acme");
}

TEST(Company, YesNoBytes) {
    for (int yes : std::initializer_list<int>{1, '1', 'Y', 'y'})
        EXPECT_EQ(flag_is_yes(yes), 1) << yes;
    for (int no : std::initializer_list<int>{0, '0', 'N', 'n', ' ', 2, 'T'})
        EXPECT_EQ(flag_is_yes(no), 0) << no;
    EXPECT_EQ(flag_is_yes(char('Y')), 1);
}

TEST(Company, ProgramTypeNames) {
    EXPECT_EQ(program_type, 4);
    char out[32];
    EXPECT_STREQ(program_type_name(1024, out, sizeof out, 0), "TGBANNER");
    EXPECT_STREQ(program_type_name(1024, out, sizeof out, 1), " product=TGBANNER");
    EXPECT_STREQ(program_type_name(3, out, sizeof out, 0), "UNKNOWN");
    EXPECT_STREQ(program_type_name(65536, out, sizeof out, 0), "TGMON");
}

TEST(Company, CepstralSettings) {
    testsupport::TempRoot root;
    root.write("etc/tollgar/cepstral.David.rate", "150  \r\nignored\n");
    char buf[16] = "x";
    EXPECT_EQ(cepstral_read_setting("David", "rate", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "150");
    EXPECT_EQ(cepstral_read_setting("David", "pitch", buf, sizeof buf), 0);
    EXPECT_EQ(cepstral_read_setting("../etc", "rate", buf, sizeof buf), 0);  // refused name
}

}  // namespace

TEST(Company, SupportFlagStartsSetAndStaysClearedOnceCleared) {
    EXPECT_EQ(support_flag(), 1);
    support_flag_clear();
    EXPECT_EQ(support_flag(), 0);
    support_flag_clear();
    EXPECT_EQ(support_flag(), 0);
}
