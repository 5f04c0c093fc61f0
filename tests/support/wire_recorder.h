// Golden files of wire bytes: what a device's port received and what the
// work queue holds, written as text a reviewer can read and a diff can show.
//
// A golden file holds named sections, each the bytes of one case:
//
//     == alpha/node/flags-0x0E
//     \x01Z00\x02AA\x1b a...\x04
//
// Printable ASCII stands as it is, a backslash is doubled, every other byte
// is written \xNN. The bytes of a section may run over several lines: a line
// ends after each line feed and, unless the file asks for line feeds only,
// after each frame end (EOT, SUB); the lines of a section are joined without
// their line breaks when it is read, since a line break byte is always
// escaped. Lines starting with '#' before the first section are the file's
// comment.
//
// check() compares the sections with the file; with TG_UPDATE_GOLDEN=1 in
// the environment it writes the file instead (and the test says so). A commit
// that regenerates a golden file says why.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _wtc;

namespace testsupport {

// The bytes as golden text (see above), without line breaks.
std::string golden_escape(std::string_view bytes);
// The golden text back to bytes (line breaks dropped).
std::string golden_unescape(std::string_view text);

class GoldenFile {
  public:
    // Where a section's text is cut into lines: after frame ends and line
    // feeds, or after line feeds only (a section that is text of its own).
    enum class Wrap { frames, lines };
    // The file's full path and the comment written atop it.
    GoldenFile(std::string path, std::string comment, Wrap wrap = Wrap::frames);
    // One section; labels are unique within the file.
    void add(const std::string& label, std::string_view bytes);
    // Empty when the file holds these sections, in this order, with these
    // bytes; otherwise what differs (the first differing section, spelled
    // out both ways). With TG_UPDATE_GOLDEN=1 the file is written and the
    // answer is empty.
    std::string check() const;
    size_t size() const { return sections_.size(); }

  private:
    std::string render() const;
    std::string path_, comment_;
    Wrap wrap_;
    std::vector<std::pair<std::string, std::string>> sections_;
};

// Whether the run regenerates golden files (TG_UPDATE_GOLDEN=1).
bool golden_update();

// A work-queue record as golden bytes: every field by name, one a line
// ("name=value"; texts to their NUL and integers in decimal), except a text
// of NUL bytes only and a number that is 0, which are left out. A pid field
// that holds this process's pid (it differs from run to run) reads "<pid>".
std::string wtc_golden(const _wtc& record);

}  // namespace testsupport
