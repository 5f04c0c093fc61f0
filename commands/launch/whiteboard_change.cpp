// The whiteboard status change (see whiteboard_change.h).
//
// The launch goes through the launch road with the device flag set, so that
// the person variables of the user (set here) reach the launch's stream.
#include "commands/launch/whiteboard_change.h"

#include <cstring>
#include <string>

#include "commands/launch/message_launch_road.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/system/wtc.h"
#include "engine/text/text_macros.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/message_lookups.h"
#include "messages/variable_arrays.h"

namespace {

constexpr const char* kDefaultDirectory = "SYSTEM.DEFAULT                ";
constexpr const char* kGeneralMessage = "WHITEBOARD CHANGE             ";

}  // namespace

void BannerWhiteboardChange() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const long staff_record = w->dwc_record_num;
    db_wtc_delete();
    if (staff_record <= 0 || db_staff_setcur(int(staff_record)) <= 0) return;
    const _staff person = *db_staff_record();
    char pin[12], code[6];
    string_copy_pad(pin, field_text(person.dsf_pin, 11).c_str(), sizeof pin);
    string_copy_pad(code, field_text(person.dsf_whiteboard, 5).c_str(), sizeof code);
    char upper[400] = "";
    StaffFindWhiteboardStatus(pin, code, nullptr, nullptr, upper);
    char message[32];
    string_copy_pad(message, field_text(upper, 31).c_str(), sizeof message);

    VariableArraysClear();
    banner_decode_person_variables(person.dsf_first_name, person.dsf_last_name,
                                   person.dsf_short_name, pin, 0);
    const std::string directory = field_text(person.dsf_message_group, 31);
    if (!field_text(message, 31).empty() && BannerFindMessage(kDefaultDirectory, "LF", message) > 0)
        BannerLaunchMessage(directory.c_str(), message, 1, "", pin, "", nullptr, nullptr, 0,
                            nullptr, nullptr, nullptr, nullptr);
    else if (BannerFindMessage(kDefaultDirectory, "LF", kGeneralMessage) > 0)
        BannerLaunchMessage(kDefaultDirectory, kGeneralMessage, 1, "", pin, "", nullptr, nullptr,
                            0, nullptr, nullptr, nullptr, nullptr);
    log_printf(3, 2, "", "Whiteboard status change for %s to '%s'.", field_text(pin, 11).c_str(),
               field_text(code, 5).c_str());
}

int whiteboard_change_row(int) {
    BannerWhiteboardChange();
    return 0;
}
