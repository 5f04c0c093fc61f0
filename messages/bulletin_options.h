// The bulletin options of a user list shown as a bulletin board: header and
// footer messages, images, background colour and font size, kept in one
// small key=value file per user list in the record folder, read into and
// written from the module's bulletin options record.
#pragma once

struct bulletin_options_record {
    char header_dir[31];
    char header_msg[31];
    char footer_dir[31];
    char footer_msg[31];
    char bg_image[200];
    char bg_color[50];
    char font_size[10];
    char header_image[200];
    char footer_image[200];
};
static_assert(sizeof(bulletin_options_record) == 784);

// The record the operations read and write.
bulletin_options_record& bulletin_options();

// -1 when the kind is not a user list (32), else 0. Operations 0 and 2
// write the file from the record, 1 and 8 to 10 read it into the record, 3
// deletes it; others do nothing.
int BulletinOptionsFile(int list_kind, long list_record, int operation);
// Copies the record into its backup, and back.
void BulletinOptionsSave();
void BulletinOptionsRestore();
