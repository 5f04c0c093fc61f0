// Configuration file, alias file and home directory.
#pragma once

// file: a path, or null for "\tollgar.cfg" of the home directory (or the -config override).
int config_get_key(const char* file, const char* key, char* output, int output_size);
int config_get_int(const char* file, const char* key, int default_value);
const char* get_home_directory(char* output, int output_size);
