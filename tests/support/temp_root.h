// A private folder for one test, used as the path root of the fixed folders.
#pragma once

#include <string>

namespace testsupport {

class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& path() const { return path_; }
    // Absolute path of a file below the root; relative is taken as given.
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes a file below the root, creating its folders.
    void write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;

private:
    std::string path_;
};

}  // namespace testsupport
