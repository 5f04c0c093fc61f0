// The command-list executor: runs the command list of one message at one
// moment of its life (1 launch, 2 close with an answer, 3 expiry, 4 close,
// 7 before launch). The chaining steps of the moment run first; then the
// walk carries out every other line whose operation belongs to the moment
// and whose condition holds. The caller fills the command-list context.
#pragma once

// The number of lines handled: the chaining steps' counts and every line of
// the moment's walk list that was reached, run or not.
int CheckCommandList(int moment);
// The REFRES action on the current line: marks the pushed inbox pages of the
// person for re-display.
void command_list_refresh_inbox();
// The EXECUT action: does nothing.
void execute_program(const char* a, const char* b);

// Serves the server's own pending update and terminate requests before a
// launch goes on, with a pause of 2,100 ms for the voice process.
void banner_wait_for_all_terminate_events();

// The pause of banner_wait_for_all_terminate_events goes through this seam
// (tests record its length instead of sleeping); null restores the real sleep.
using command_list_sleep_fn = void (*)(int milliseconds);
void command_list_set_sleep(command_list_sleep_fn fn);
