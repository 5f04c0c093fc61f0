// Stand-ins until the protocol module's switches arrive (provided by the database helper).
#pragma once

int system_fork_devices();
int system_fork_all_signs();
