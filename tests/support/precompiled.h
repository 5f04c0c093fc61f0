// The headers nearly every test program reads, compiled once per build and
// shared by the test programs (tests/CMakeLists.txt): parsing the test
// framework dominated the build of each test file. Nothing here is a
// dependency of its own; a test file still includes what it uses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
