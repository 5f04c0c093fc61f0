# A test's limit is for a test that hangs, never for a slow one: the
# sanitizer builds run the road tests (a server, its engine and a node in
# each) several times slower, and on two loaded cores a road test that takes
# 20 s alone goes past 120 s while still making its way. The long limit is
# for the long scenes and for a whole suite run in one process.
if(TG_SANITIZE OR TG_TSAN)
  set(TG_TEST_LIMIT 360)
  set(TG_TEST_LONG_LIMIT 1200)
else()
  set(TG_TEST_LIMIT 120)
  set(TG_TEST_LONG_LIMIT 400)
endif()

# tg_library(<target> DIRS <folder>... [EXCLUDE <regex>] [DEPS <target>...])
# One static library from every .cpp in the given folders (relative to the
# current source folder), but the files whose path EXCLUDE matches. New
# modules are picked up without editing CMake.
function(tg_library target)
  cmake_parse_arguments(A "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPS})
endfunction()

# tg_test_suite(<folder> [ENGINE <isam engine target>] DEPS <target>...
#               [PCH <header>...] [NAME <name>] [LABEL <label>])
# One GoogleTest program per test folder; every test is registered with CTest,
# labelled with the folder's name, and runs with the suite's environment
# (TG_TEST_ENVIRONMENT) inside the check that it writes only in its own root
# (tests/CMakeLists.txt); the tests TG_LONG_TESTS matches may take 400 s and
# start first. The program reuses the test support's
# precompiled headers, or precompiles its own list (PCH, relative to tests/).
function(tg_test_suite folder)
  cmake_parse_arguments(A "" "ENGINE;NAME;LABEL" "DEPS;PCH" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # A suite in a sub-folder of another's is named and labelled apart
  # (NAME: the program is tg_test_NAME; LABEL: its tests' label).
  if(NOT A_NAME)
    set(A_NAME ${folder})
  endif()
  if(NOT A_LABEL)
    set(A_LABEL ${folder})
  endif()
  set(exe tg_test_${A_NAME})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE tg_test_support ${A_DEPS} GTest::gmock GTest::gtest_main)
  # The table engine a program links (see database/CMakeLists.txt).
  if(NOT A_ENGINE)
    set(A_ENGINE tg_isam_sqlite)
  endif()
  set_target_properties(${exe} PROPERTIES TG_ISAM_ENGINE ${A_ENGINE})
  if(TG_PCH AND A_PCH)
    list(TRANSFORM A_PCH PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    target_precompile_headers(${exe} PRIVATE ${A_PCH})
  elseif(TG_PCH)
    target_precompile_headers(${exe} REUSE_FROM tg_test_support)
  endif()
  set(limit ${TG_TEST_LIMIT})
  set(long_limit ${TG_TEST_LONG_LIMIT})
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${A_LABEL} TIMEOUT ${limit} FIXTURES_REQUIRED stray_root)
  # The environment is a list, which the discovery would flatten into
  # properties of their own: it is set on the discovered tests (their names
  # are in ${exe}_TESTS) by a file CTest reads after the discovery's.
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake)
  file(WRITE ${environment_file}
       "foreach(test IN LISTS ${exe}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${TG_TEST_ENVIRONMENT}\")\n"
       "  if(\"\${test}\" MATCHES \"${TG_LONG_TESTS}\")\n"
       "    set_tests_properties(\"\${test}\" PROPERTIES TIMEOUT ${long_limit} COST 10000)\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()
