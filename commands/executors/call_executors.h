// Executors of the server command loop for telephone and sign events: a
// caller announced from the customer table ("CA") or from a caller-id event
// ("iC"), a received call dispatched again ("rV"), an intercom message
// replayed ("IR"), the spoken preamble of a message prepared ("pC"), a
// contact closure voiced or forwarded ("RC") and a sign's failed
// verification ("SE"). "CA", "iC" and "SE" each start a new instance of a
// system message the same way (the announcement launch).
//
// Threads: the thread of tgserver-engine only. The skip switches are
// process-wide plain globals, and the executors work on the table modules'
// process-wide buffers; nothing holds a lock.
#pragma once

// "CA": the customer record dwc_record_num calls; its message is launched.
void execute_caller_announce();
// "iC": a caller-id event launches "VANTREL CALLER ID ANNOUNCE".
void execute_caller_id_announce();
// "rV": the call request dwc_record_num is to be dispatched again.
void execute_redispatch_call();
// "IR": the current message (made current by the loop) is replayed on the
// intercom; `flag` set: a redispatch.
void execute_intercom_replay(int flag);
// "pC": the preamble of message dwc_record_num; "pC" answers the dispatcher.
void execute_preamble_create();
// "RC": the contact state dwc_flag of input device dwc_parent_recno.
void execute_contact_closure_request();
// "SE": a sign failed its verification; "SIGN VERIFICATION" is launched.
void execute_sign_verify_error();

// Tests: the noted flag file is looked at again.
void call_executors_reset();
