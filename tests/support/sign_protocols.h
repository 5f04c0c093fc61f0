// The serial signs' protocols as the signs themselves read them, for the fake
// signs of the road tests: a SignProtocol cuts what a node wrote into its
// family's frames (the splitter of a FakeSerialSign), checks every frame as
// the real sign would, keeps what the sign then holds, and answers as the
// sign answers (the responder).
//
// A real sign refuses, and a fake one records as a fault: a byte outside a
// frame; a frame whose head, address, end or checksum is wrong; a control
// byte inside a text (where SOH, STX, ETX or EOT would cut the frame or start
// another); a run sequence that names a page never written. What a sign
// holds is the text of each page (file) it was given and the run sequences
// it was told, in order; shows() asks whether the pages the last run
// sequence shows hold a text (a Prolite sign runs on from page to page as
// each page's "<FZ>" names the next).
//
// Families: Alpha (at least five synchronisation bytes, SOH, the type code
// "Z" that every sign answers to, the address, STX, command, EOT; a sign
// behind a pager gets the frames from its pager, without the
// synchronisation), HX (five NULs, SOH, "FF" and the address, STX, body,
// ETX, checksum, EOT), Prolite ("<IDnn>" commands for its own address, only
// the reset for every sign, CR LF), RCD (0xB1, address, 0x80, count, body,
// checksum) and Sunrise (a page program ended by 0x1A, or the clock: seven
// values in two hex digits each, in their ranges, and "EXIT").
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/fake_serial_sign.h"

namespace testsupport {

class SignProtocol {
  public:
    enum class Family { alpha, hx, prolite, rcd, sunrise };

    // A sign of the family at its address (0-255); an Alpha sign reached
    // through a pager takes its frames without synchronisation bytes.
    SignProtocol(Family family, int address, bool behind_pager = false);
    SignProtocol(const SignProtocol&) = delete;
    SignProtocol& operator=(const SignProtocol&) = delete;

    // Where a frame of the family ends in what the sign has received.
    FakeSerialSign::Splitter splitter() const;
    // Checks one frame and gives the sign's answer (empty: the sign says
    // nothing). Called on the fake sign's thread.
    FakeSerialSign::Responder responder();

    // What the sign holds now (copies).
    std::map<char, std::string> pages() const;
    std::vector<std::string> runs() const;
    std::vector<std::string> faults() const;
    // How many page writes held the text.
    int writes_of(const std::string& text) const;
    // Every page text written, in order.
    std::vector<std::string> written() const;
    // The pages the last run sequence shows, in the order the sign shows
    // them (a Prolite sign's chain of pages followed).
    std::string pages_shown() const;
    // What the sign shows: the texts of the pages its last run sequence
    // shows, in that order, each as shown_text reads it.
    std::string text_shown() const;
    // Whether a page that the last run sequence shows holds the text.
    bool shows(const std::string& text) const;
    // How many of the pages the last run sequence shows hold the text.
    int pages_showing(const std::string& text) const;

    // What a page of the family shows of its text (a text as pages() holds
    // it), a letter of the sign's own (its code for a letter beyond ASCII)
    // as "?": the family's codes left out (the RCD's command bytes from 0x80
    // on; the Alpha's control bytes, 0x08 with the letter after it a letter
    // of its own; the Prolite's "<..>" commands, "<E.>" a letter of its own,
    // "<FZ>" with the letter of the page it leads to; the HX's codes from
    // 0xFA on with the letter after them). A Sunrise page writes its letters
    // in ASCII; its codes ("^...") stand before and after the text.
    static std::string shown_text(Family family, const std::string& page);

  private:
    // The pages the last run sequence shows (lock held).
    std::string shown_pages() const;
    std::string check(const std::string& frame);
    std::string check_alpha(const std::string& frame);
    std::string check_hx(const std::string& frame);
    std::string check_prolite(const std::string& frame);
    std::string check_rcd(const std::string& frame);
    std::string check_sunrise(const std::string& frame);
    std::string check_sunrise_clock(const std::string& frame, const std::string& data);
    void write_page(char page, const std::string& text);
    void run(const std::string& pages);
    void fault(const std::string& what, const std::string& frame);

    Family family_;
    int address_;
    bool behind_pager_;
    mutable std::mutex lock_;
    std::map<char, std::string> pages_;
    std::vector<std::string> runs_;
    std::vector<std::string> faults_;
    std::vector<std::string> written_;  // every page text written, in order
};

}  // namespace testsupport
