// tgsign: the desktop client.
#include <QApplication>
#include <string>
#include <vector>

#include "desktop/tellmar_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    CTellmarApp the_app;
    the_app.InitInstance(words);
    return app.exec();
}
