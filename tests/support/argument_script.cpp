// A stand-in helper script that records its arguments (see argument_script.h).
#include "tests/support/argument_script.h"

#include <sys/stat.h>

namespace testsupport {

void write_argument_script(const TempRoot& root, const std::string& name,
                           const std::string& answer) {
    const std::string path = "home/tollgar/bin/" + name;
    root.write(path,
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> \"$0.args\"; done\n"
               "echo >> \"$0.args\"\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = -output ] && "
               "out=$2; shift; done\nprintf '%s' '" +
                   answer + "' > \"$out\"\n");
    chmod(root.file(path).c_str(), 0755);
}

}  // namespace testsupport
