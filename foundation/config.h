// Configuration file, alias file and home directory.
//
// Settings live in "\tollgar.cfg" of the home directory: a key in the first
// column, at least one blank or TAB, then the value. The reads cache nothing:
// every read opens and scans the file again, so an edited file takes effect at
// once. ConfigWatchedInt is the one exception, for a setting read on a hot
// path: it reads the file again only when the file changed.
//
// Threads: any. Nothing is cached but the home folder, which is probed and
// overridden under a lock, and each ConfigWatchedInt, under its own.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <string>

// Reads occurrence `occurrence` (from 0) of `key`. file: null for the main
// configuration file (or the -config override), a name beginning with "\" or
// "/" for a file of the home directory, or a full path (with a drive letter
// or under one of the fixed folders). 0 found, 1 not found or unreadable
// (output untouched), -1 when the default file is wanted and there is no home.
int config_read_key(const char* file, const char* key, char* output, int output_size,
                    int occurrence, int trim);
int config_get_key(const char* file, const char* key, char* output, int output_size);
int config_get_int(const char* file, const char* key, int default_value);
long config_get_long(const char* file, const char* key, long default_value);
int config_get_int_range(const char* file, const char* key, int default_value, int minimum,
                         int maximum);
char* config_get_string(const char* file, const char* key, char* output, int output_size,
                        const char* default_text);

// Alias of a name from "\alias.cfg": 0 when an alias was found, 1 when the
// name itself was copied.
int config_alias_lookup(const char* name, char* output, int output_size, int occurrence);

// The -config override of the main configuration file (at most 199 characters).
void config_set_file(const char* path);
const char* config_get_file();
// HOME of the configuration file, else the home directory (output of 200 bytes).
int config_get_home(char* output, int output_size);
int config_split_server_line(const char* line, char* first, int first_size, char* last,
                             int last_size);

// The install folder, found once per process by looking for the monitor
// program (see config.cpp for the folders probed); no trailing slash.
const char* get_home_directory(char* output, int output_size);
// Forgets the probed home directory so that the next use probes again (tests
// that move the path root).
void config_reset_home();

// Argument text for the automatic start of a desktop client, one start per
// call; a null output resets the occurrence counter.
int CheckWindowsClientAutoStart(char* output, int output_size);
// The gateway-monitor mode lives in the device layer, which registers it at
// start-up; without a registration the mode counts as not configured.
void config_set_gateway_monitor(int (*monitor)());

// A whole-number setting of the main configuration file (as config_get_int
// with a null file), kept between reads: the file is read again only when it
// may have changed, that is when its path, identity, size or change time
// moved, or when its change time was too recent at the last read for a
// later change within the same time stamp to be told apart (the file system
// stamps in coarse ticks, so a file written twice in one tick with the same
// size looks the same). For a setting looked at on every pass of a hot path
// (each log line), where a scan of the file costs more than the work it
// guards; an edited file still takes effect at the next read.
// Threads: any (its own lock).
class ConfigWatchedInt {
  public:
    ConfigWatchedInt(const char* key, int default_value) : key_(key), default_(default_value) {}
    int get();

  private:
    const char* key_;
    int default_;
    std::mutex lock_;
    bool read_ = false;     // value_ was read
    bool settled_ = false;  // the file's stamps were old enough at that read
    std::string path_;
    bool exists_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    off_t size_ = 0;
    timespec mtime_{}, ctime_{};
    int value_ = 0;
};
