// The registry store: where it lives, values kept byte for byte, replace and
// delete, a damaged store kept aside, and no home folder.
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_root.h"

namespace {

class RegistryTest : public testing::Test {
  protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", root_.file("config").c_str(), 1); }
    testsupport::TempRoot root_;
};

TEST_F(RegistryTest, StoreLivesUnderTheConfigFolder) {
    EXPECT_EQ(platform::registry_file(), root_.file("config/tollgar/registry.dat"));
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", root_.path().c_str(), 1);
    EXPECT_EQ(platform::registry_file(), root_.file(".config/tollgar/registry.dat"));
}

TEST_F(RegistryTest, ValuesRoundTripByteForByte) {
    std::string binary;
    for (int i = 0; i < 256; ++i) binary.push_back(char(i));
    const std::string key = "Software\\Quorvane\\Tollgar Sign\\Settings";
    ASSERT_TRUE(
        platform::registry_set(key, "Blob", uint32_t(platform::RegistryType::binary), binary));
    ASSERT_TRUE(platform::registry_set(key, "Empty", uint32_t(platform::RegistryType::binary), ""));
    ASSERT_TRUE(platform::registry_set_dword(key, "ShowListSign", 0x01020304u));
    ASSERT_TRUE(platform::registry_set(key, "Odd type", 0x7Fu, std::string("a\0b", 3)));
    uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(platform::registry_get(key, "Blob", &type, &data));
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(data, binary);
    ASSERT_TRUE(platform::registry_get(key, "Empty", &type, &data));
    EXPECT_EQ(data, "");
    ASSERT_TRUE(platform::registry_get(key, "Odd type", &type, &data));
    EXPECT_EQ(type, 0x7Fu);
    EXPECT_EQ(data, std::string("a\0b", 3));
    uint32_t dword = 0;
    ASSERT_TRUE(platform::registry_get_dword(key, "ShowListSign", &dword));
    EXPECT_EQ(dword, 0x01020304u);
    ASSERT_TRUE(platform::registry_get(key, "ShowListSign", &type, &data));
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(data, std::string("\x04\x03\x02\x01", 4));  // little-endian, as Windows keeps it
    // Names are matched ignoring case, and kept as first written.
    ASSERT_TRUE(platform::registry_get(key, "blob", &type, &data));
    EXPECT_FALSE(platform::registry_get(key, "Blob2", &type, &data));
    EXPECT_FALSE(platform::registry_get("Software", "Blob", &type, &data));
    std::ifstream in(platform::registry_file(), std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(raw.find(key), std::string::npos);
}

TEST_F(RegistryTest, ReplaceDeleteAndPrivateFile) {
    ASSERT_TRUE(platform::registry_set_dword("K", "V", 1));
    ASSERT_TRUE(platform::registry_set_dword("k", "v", 2));
    uint32_t v = 0;
    ASSERT_TRUE(platform::registry_get_dword("K", "V", &v));
    EXPECT_EQ(v, 2u);
    EXPECT_FALSE(platform::registry_get_dword("K", "missing", &v));
    ASSERT_TRUE(platform::registry_set("K", "S", 1, "text"));
    EXPECT_FALSE(platform::registry_get_dword("K", "S", &v));  // not a DWORD
    EXPECT_TRUE(platform::registry_delete("K", "V"));
    EXPECT_FALSE(platform::registry_get_dword("K", "V", &v));
    EXPECT_TRUE(platform::registry_delete("K", "V"));
    struct stat st {};
    ASSERT_EQ(stat(platform::registry_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside the store.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(root_.file("config/tollgar")))
        files += e.path().filename().string().find(".tmp") == std::string::npos ? 0 : 1;
    EXPECT_EQ(files, 0);
}

TEST_F(RegistryTest, DamagedStoreIsKeptAsideNotOverwritten) {
    ASSERT_TRUE(platform::registry_set_dword("K", "V", 7));
    {
        std::ofstream cut(platform::registry_file(), std::ios::binary | std::ios::app);
        cut << "\x05\x00";  // half a record
    }
    uint32_t v = 0;
    EXPECT_FALSE(platform::registry_get_dword("K", "V", &v));
    ASSERT_TRUE(platform::registry_set_dword("K", "W", 8));
    EXPECT_TRUE(std::filesystem::exists(platform::registry_file() + ".corrupt"));
    ASSERT_TRUE(platform::registry_get_dword("K", "W", &v));
    EXPECT_EQ(v, 8u);
}

std::vector<std::string> g_notices;

class RegistryNotices : public RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        g_notices.clear();
        platform::registry_set_notice([](const char* line) { g_notices.emplace_back(line); });
    }
    void TearDown() override {
        platform::registry_set_notice(nullptr);
        platform::registry_use_user_database(true);
    }
};

TEST_F(RegistryNotices, AReadCreatesNothing) {
    uint32_t v = 0;
    EXPECT_FALSE(platform::registry_get_dword("K", "V", &v));
    EXPECT_FALSE(std::filesystem::exists(root_.file("config")));
    ASSERT_TRUE(platform::registry_set_dword("K", "V", 3));
    EXPECT_TRUE(platform::registry_get_dword("K", "V", &v));
    EXPECT_EQ(v, 3u);
    EXPECT_TRUE(g_notices.empty());
}

// Without a home folder there is no store at all, never a shared one.
TEST_F(RegistryNotices, WithoutAHomeFolderNothingIsReadOrKeptAndThatIsLoggedOnce) {
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    platform::registry_use_user_database(false);
    EXPECT_EQ(platform::registry_file(), "");
    uint32_t v = 0;
    EXPECT_FALSE(platform::registry_set_dword("K", "V", 3));
    EXPECT_FALSE(platform::registry_get_dword("K", "V", &v));
    EXPECT_FALSE(platform::registry_delete("K", "V"));
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_NE(g_notices[0].find("no home folder"), std::string::npos);
}

TEST_F(RegistryNotices, MovingADamagedStoreAsideIsLogged) {
    ASSERT_TRUE(platform::registry_set_dword("K", "V", 7));
    {
        std::ofstream cut(platform::registry_file(), std::ios::binary | std::ios::trunc);
        cut << "not a store";
    }
    ASSERT_TRUE(platform::registry_set_dword("K", "W", 8));
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_NE(g_notices[0].find("moved aside"), std::string::npos);
    EXPECT_NE(g_notices[0].find(platform::registry_file()), std::string::npos);
}

}  // namespace
