// The application object: raises the process priority, installs the sound
// player and creates the hidden main dialog, which does the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CTellmarDlg;
class QtSoundPlayer;

class CTellmarApp {
  public:
    CTellmarApp();
    ~CTellmarApp();
    // With the words after the program name; always true.
    bool InitInstance(const std::vector<std::string>& words);
    CTellmarDlg* main_dialog() const { return dialog_.get(); }

  private:
    std::unique_ptr<QtSoundPlayer> sound_;
    std::unique_ptr<CTellmarDlg> dialog_;
};
