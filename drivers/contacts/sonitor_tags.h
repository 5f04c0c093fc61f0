// Location tags of the Sonitor system as hardware records: a tag reported by
// the location system that has no record yet gets one, made by the acting user.
#pragma once

// The tag's record number; a new "SONITORTAG" record of this node (device id
// and e-page the id) when there is none: the add's result.
int HardwareCreateSonitorTag(const char* id);
