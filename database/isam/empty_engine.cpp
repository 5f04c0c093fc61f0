// The empty local engine of the desktop client: the client keeps no tables
// of its own, so every open fails and every other call does nothing. The
// table modules then take their server path whenever they run.
#include "database/isam/isam.h"

int isam_errno = 0;

isam_table* isam_open_table(const char*, const char*, int) {
    return nullptr;
}
isam_table* isam_open(const char*, int) {
    return nullptr;
}
void* isam_getbuff(isam_table*, int) {
    return nullptr;
}
void isam_freebuff(void*) {}
int isam_close(isam_table*) {
    return 0;
}
int isam_lockmode(isam_table*, int) {
    return 0;
}
int isam_add(isam_table*, void*) {
    return 0;
}
int isam_read(isam_table*, void*) {
    return 0;
}
int isam_find(isam_table*, void*) {
    return 0;
}
int isam_write(isam_table*, void*) {
    return 0;
}
int isam_setcur(isam_table*, long, void*) {
    return 0;
}
int isam_find_numbers(isam_table*, const void*, int, long*, int) {
    return 0;
}
int isam_start(isam_table*, void*) {
    return 0;
}
int isam_next(isam_table*, void*) {
    return 0;
}
int isam_prev(isam_table*, void*) {
    return 0;
}
int isam_end(isam_table*, void*) {
    return 0;
}
int isam_pos(isam_table*) {
    return 0;
}
int isam_delete(isam_table*) {
    return 0;
}
int isam_getcur(isam_table*) {
    return 0;
}
int isam_select(isam_table*, int) {
    return 0;
}
isam_table* isam_find_open_table(const char*) {
    return nullptr;
}
int isam_writeheader(isam_table*, int) {
    return 0;
}
int readheader(unsigned char*) {
    return 0;
}
int isam_setup() {
    return 0;
}
