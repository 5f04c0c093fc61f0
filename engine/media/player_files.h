// The files the media player's scripts read under "/tmp/Lumicaster", and
// other small files the engine replaces whole.
//
// The scripts know these names, so they stay fixed; the folder must be a real
// folder of this user (made when missing, 0700) and each file is written
// without following a link, so another user cannot redirect a write.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server (through the drivers it registers).
// The routines keep no state of their own; each file is opened without
// following links and written anew.
#pragma once

#include <string>

// Replaces the file (below the path root) with the bytes, never through a
// link, and gives it the mode. False when it could not be written.
bool banner_write_file_nofollow(const std::string& path, const std::string& bytes, int mode);
// A file of the player scripts: name is one path component. False when the
// folder is not this user's or the file could not be written.
bool BannerWritePlayerFile(const char* name, const std::string& bytes);

// A program of the media appliance at its fixed path ("/usr/local/bin/
// xdotool", "/home/tollgar/bin/tgfunctions" ...): the configuration key
// APPLIANCE_<NAME> (the file name in capitals, other characters "_") names
// it elsewhere; else the fixed path, below the path root where the path is
// one of the system's fixed folders.
std::string appliance_program(const char* path);
