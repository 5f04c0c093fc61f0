// The fifo of a display device: 60 message slots (_board) that hold messages
// waiting for a display slot, with an optional overflow into the queue table
// (the fifo mode, TGBANNER_USE_FIFO), and the priority rebalancing that
// decides which messages a device shows.
//
// The fifo's occupied entries always form one block at the top: positions
// 59, 58, ... down to some k. 59 was pushed first; a push takes the highest
// free position; every scan starts at 59 and stops at the first free entry.
// Every move here keeps that block whole.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The fifos live in the device list,
// and the next check time is a plain global; nothing holds a lock.
#pragma once

struct _hardware;

// The rebalancing countdown (check_pop_fifo); 0 at start.
extern int fifo_when_to_check;

// Moves display slot `slot` into the fifo (the caller clears the slot), or
// with slot -1 loads the current message straight into it. The position.
int push_fifo(_hardware* device, int slot, int display_code, long display_key);
// Makes room in a full fifo and returns 59, the position that is now free:
// with the fifo mode on the entry at 0 goes to the queue table and every
// entry moves down one; with it off the entry at 59 is given up (logged).
int push_fifo_to_disk(_hardware* device);
// Frees one display slot: the oldest shown message of the lowest priority
// (launched first, the lower record number within one second) goes to the
// fifo. Its index, or -1 when no slot is shown.
int push_oldest_message_onto_fifo(_hardware* device);
// Moves display slot `slot` (when 0 or more) to the fifo and clears it; the slot.
int stop_msg(_hardware* device, int slot);
// Takes the entry at `position` out of the device's fifo, keeping the block:
// the entries below it move up one, and in the fifo mode the device's first
// queue-table record comes back into position 0.
void fifo_remove_entry(_hardware* device, int position);

// The highest priority shown (from the device's minimum) and waiting (from 1).
int PriorityHighestDisplayed(_hardware* device);
int PriorityHighestWaiting(_hardware* device);
// Sets the device's level to the highest waiting priority when it is at
// least the highest shown one, then fills its free display slots with the
// waiting messages, each in turn the one that comes back first, while one
// may be shown (device null: every device).
void PriorityPopHigherPriorityMessages(_hardware* device);
// Pushes to the fifo the slots that are hidden or waiting, below the device's
// minimum (a priority of 0 or less counting as 1), or below its level beyond
// its display limit (`limit_override`
// with `priority` may lower the limit; -1 and -1 for a plain rebalancing).
void PriorityPushLowerPriorityMessages(_hardware* device, int limit_override, int priority);
// Brings one waiting message back into display slot `slot` (-1: the first
// free one; an occupied slot takes nothing; a Lumicaster or a line printer
// takes nothing) and shows it there (its record
// read, formatted and handed to the device's family, slot_display.h): of
// the fifo entries waiting to be shown (display state 0, and not hidden on
// that screen at a redisplay: display code kFifoHiddenOnScreen) whose priority (0
// or less counting as 1) is at least the device's minimum, and at least the
// level it shows unless the display limits leave room beside the slots
// taken, the highest priority comes first, then the newest. The entry leaves
// the fifo (in the fifo mode the device's first queue-table record comes
// back). The slot, or -1 when nothing came back; a message whose record
// cannot be read goes back to the fifo and the answer is -1. `mode` is not
// used.
int PriorityPopOneWaitingMessage(_hardware* device, int slot, int mode);
// Moves the rebalancing countdown by the action and rebalances every device
// when it reaches 0. Always 0.
int check_pop_fifo(int action);
// In the fifo mode: exchanges shown messages with waiting ones of the
// device's level, keeping `reserve` slots free.
void swap_fifo_stack(int reserve);
