// The README's layout table is true to the tree: every folder of the top of
// the tree, and every sub-folder of the folders whose rows list their parts,
// is named there, so that whoever reads it finds each folder it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The README's "## Layout" section.
std::string layout_section() {
    std::ifstream in(std::string(TG_SOURCE_DIR) + "/README.md");
    std::stringstream s;
    s << in.rdbuf();
    const std::string readme = s.str();
    const size_t start = readme.find("\n## Layout\n");
    if (start == std::string::npos) return {};
    const size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ReadmeLayout, NamesEveryFolderOfTheTreeAndOfTheDatabaseFolder) {
    const std::string layout = layout_section();
    ASSERT_FALSE(layout.empty());
    namespace fs = std::filesystem;
    const fs::path top(TG_SOURCE_DIR);
    for (const auto& entry : fs::directory_iterator(top)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name == "build" || (name[0] == '.' && name != ".ci")) continue;
        EXPECT_NE(layout.find("`" + name + "/`"), std::string::npos) << name;
    }
    for (const auto& entry : fs::directory_iterator(top / "database")) {
        if (!entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(layout.find("`" + name + "/`"), std::string::npos) << "database/" << name;
    }
}

}  // namespace
