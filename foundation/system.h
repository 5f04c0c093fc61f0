// System services: flag files, file helpers and the like.
#pragma once

// Size of path joined with name (name may be empty), or -1 when the file is missing.
long SystemFileSize(const char* path, const char* name);
