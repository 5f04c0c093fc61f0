// The per-user registry store that stands in for HKEY_CURRENT_USER.
//
// One file, "tollgar/registry.dat" under the user's XDG config folder
// ($XDG_CONFIG_HOME, else ~/.config), holds every value: its key path, value
// name, type number and data, all kept byte for byte. Key paths and value names
// are matched ignoring ASCII case, as the Windows registry does. Every change is
// written to a temporary file, flushed and renamed over the store, under a lock
// file, so that a crash or a second process never leaves half a store.
//
// Threads: any; the GUI thread and the banner thread both read and write it.
// Every read and write of the file is made under one process-wide lock, and a
// write replaces the file whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Type numbers as the Windows registry spells them.
enum class RegistryType : uint32_t { string = 1, binary = 3, dword = 4 };

// Path of the store file; empty when the user has no home folder, and then
// nothing is read or written (there is no shared fallback folder).
std::string registry_file();

// Where the store's notices go (no home folder, a damaged store moved
// aside): standard error until a program registers its log; null restores it.
void registry_set_notice(void (*sink)(const char* line));

// Tests: whether the user database may name the home folder when neither
// XDG_CONFIG_HOME nor HOME does (default yes). Also lets the "no home"
// notice be given again.
void registry_use_user_database(bool use);

// Reads one value; false when it is absent or the store cannot be read. A
// read creates no file or folder.
bool registry_get(std::string_view key, std::string_view name, uint32_t* type, std::string* data);
// Creates or replaces one value; false when the store could not be written.
bool registry_set(std::string_view key, std::string_view name, uint32_t type,
                  std::string_view data);
// Removes one value; true when it is gone afterwards.
bool registry_delete(std::string_view key, std::string_view name);

// DWORD values: four bytes, little-endian, as Windows keeps them.
bool registry_get_dword(std::string_view key, std::string_view name, uint32_t* value);
bool registry_set_dword(std::string_view key, std::string_view name, uint32_t value);

}  // namespace platform
