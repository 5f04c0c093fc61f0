// A private folder for one test, used as the path root of the fixed folders.
#pragma once

#include <memory>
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
    friend class DeathTestRoot;
    struct Adopt {};
    TempRoot(Adopt, std::string path);
    std::string path_;
    bool owned_ = true;
};

// The root of a test whose death tests run in the threadsafe style: each
// child runs the test again from its start in a new process and ends with
// std::exit, which leaves the child's own objects (a TempRoot made there)
// behind. So the parent makes the root and names it in the environment
// (TG_DEATH_TEST_ROOT), the children it starts take that root as theirs, and
// only the parent, which made it, removes it. One at a time.
class DeathTestRoot {
public:
    DeathTestRoot();
    ~DeathTestRoot();
    DeathTestRoot(const DeathTestRoot&) = delete;
    DeathTestRoot& operator=(const DeathTestRoot&) = delete;

    TempRoot& operator*() { return *root_; }
    TempRoot* operator->() { return root_.get(); }

private:
    std::unique_ptr<TempRoot> root_;
    bool child_ = false;
};

}  // namespace testsupport
