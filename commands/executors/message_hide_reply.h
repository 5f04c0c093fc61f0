// Three executors of the server command loop that act on one message for one
// person: "HI" hides a message on that person's display devices or shows it
// again, "RL" answers every active sent instance that carries a label, and
// "em" moves an Inbox message from one PIN to another and launches it anew.
// Each works on the work-queue record in the table's buffer; "HI" deletes the
// record itself, the loop deletes "RL" and "em" before the call.
#pragma once

// "HI": dwc_flag 1 hides, 0 shows again, other values change nothing;
// dwc_parent_recno is the requesting device, dwc_record_num the message and
// dwc_from_pin the person whose devices are concerned.
void execute_message_hide();
// "RL": the label is the start of dwc_msg_buffer.
void execute_label_reply();
// "em": dwc_record_num is the Inbox message, dwc_from_pin the PIN it leaves,
// the first 11 characters of dwc_guon_table the PIN it goes to. The
// requester is always answered.
void execute_inbox_escalation();

// Their rows in the server's dispatch table.
namespace message_hide_reply_rows {
int message_hide(int argument);
int label_reply(int argument);
int inbox_escalation(int argument);
}  // namespace message_hide_reply_rows
