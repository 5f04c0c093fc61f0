// The acting user's state (see acting_user.h): one zeroed block.
#include "messages/acting_user.h"

acting_user_state acting_user{};
