// The start-up registration of the message support's services (see
// message_services.h).
#include "messages/message_services.h"

#include "messages/instance_queries.h"
#include "messages/list_rights.h"
#include "messages/media_records.h"
#include "messages/message_options.h"
#include "messages/person_names.h"
#include "messages/responses.h"
#include "messages/streams.h"
#include "messages/voice_selection.h"
#include "messages/whiteboard_lists.h"

void messages_register_message_services() {
    message_options_register_services();
    person_names_register_services();
    voice_selection_register_services();
    instance_queries_register_services();
    media_records_register_services();
    whiteboard_lists_register_services();
    // After the options, whose stream hooks it keeps.
    responses_register_services();
}

void messages_register_all() {
    // The step filters of the table layer test rights with the message support.
    messages_register_table_services();
    // The stream routines, the launch array and the group-number sink.
    streams_register_services();
    // The options block, the person-name join, the speech voice, the
    // responses and the archive of closed list members.
    messages_register_message_services();
}
