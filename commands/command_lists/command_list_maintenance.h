// Command-list maintenance: keeps a message's command-list lines in step with
// the message (delete, move to another directory or name, rename the lines
// that name it), answers whether a message has lines or a given line, steps
// to the message before or after one in its directory, and prints a
// directory's lists. Directory and name arguments are blank padded to 30
// characters here and compared whole with the record fields.
//
// has-lines, line-exists, move and the tree print leave key 1 selected; the
// rename leaves key 2 selected; delete and the steps use the selected key.
#pragma once

int command_list_message_has_lines(const char* directory, const char* message);
// Column A and B may be null (not compared).
int command_list_line_exists(const char* directory, const char* message, const char* base,
                             const char* trigger, const char* column_a, const char* column_b);
int command_list_delete_message(const char* directory, const char* message);
// The number of lines moved.
int command_list_move_message(const char* old_directory, const char* old_message,
                              const char* new_directory, const char* new_message);
int command_list_rename_references(const char* old_directory, const char* old_message,
                                   const char* new_directory, const char* new_message);
// Name out: at least 31 bytes.
void command_list_prev_message(long line, const char* directory, const char* message,
                               char* name_out);
void command_list_next_message(long line, const char* directory, const char* message,
                               char* name_out);
void command_list_print_tree(const char* directory);
