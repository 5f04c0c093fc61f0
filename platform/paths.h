// Where the fixed folders of the system live on this machine.
//
// The system names a few fixed absolute folders ("/etc/tollgar/",
// "/home/tollgar/", "/tmp/..."). One setting, the environment variable
// TOLLGAR_ROOT (default "/"), roots all of them, so that tests and private
// installs run in a folder of their own. Other absolute paths are left alone.
//
// Threads: any. The root override is read and set under a lock; tests set it
// before they start the code under test.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The root folder, without a trailing slash ("" for "/").
std::string root_dir();
// Replace the root for this process (tests); an empty text returns to TOLLGAR_ROOT.
void set_root_dir(std::string_view dir);

// Windows separators become "/"; a leading drive letter ("C:") is dropped.
std::string native_path(std::string_view path);
// native_path, then a path under one of the fixed folders is moved under the root.
std::string rooted(std::string_view path);

// The one check of a name taken from a record or outside text before it is
// joined into a path as one component: true unless it is empty or ".",
// holds ".." anywhere, a "/" or "\" (either would start another component)
// or a control byte (below 0x20, or 0x7F). A caller with a stricter rule (a character
// set for a command line) checks it besides this one.
bool safe_file_name(std::string_view name);

}  // namespace platform
