// tgsign: the desktop client. Help, the version and a command line it cannot
// take are answered before any window exists (desktop/tgsign_options.h).
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/tellmar_app.h"
#include "desktop/tgsign_options.h"

namespace {

std::vector<std::string> words_of(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, err;
    const int early = tgsign_early_exit(words_of(argc, argv), &out, &err);
    if (early >= 0) {
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return early;
    }
    QApplication app(argc, argv);  // takes its own options off argv
    QApplication::setQuitOnLastWindowClosed(false);
    CTellmarApp the_app;
    the_app.InitInstance(words_of(argc, argv));
    return app.exec();
}
