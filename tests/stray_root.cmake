# The suite's check that no test writes outside its own root.
#
# Every test runs with TOLLGAR_ROOT on ROOT, a folder of the build that no
# test may write into (tests/CMakeLists.txt): a test works in a root of its
# own (its TempRoot, and the programs it starts are given that root), so
# whatever still falls back to the environment's root lands here instead of
# in the machine's real /home/tollgar, /etc/tollgar or /tmp. The folder holds
# those three fixed folders, empty, as a machine with the suite installed
# does (a program that writes into a folder it finds would write nothing in
# a bare one, and the check would not see it). Run by CTest as the fixture
# around every test:
#   cmake -DMODE=clear -DROOT=<folder> -P stray_root.cmake   empties the folder first
#   cmake -DMODE=check -DROOT=<folder> -P stray_root.cmake   fails, naming what is there
if(NOT ROOT)
  message(FATAL_ERROR "stray_root.cmake: ROOT is required")
endif()
set(fixed home etc tmp home/tollgar etc/tollgar)
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE "${ROOT}")
  foreach(folder ${fixed})
    file(MAKE_DIRECTORY "${ROOT}/${folder}")
  endforeach()
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
  list(REMOVE_ITEM written ${fixed})
  if(written)
    list(SORT written)
    list(LENGTH written count)
    list(SUBLIST written 0 40 shown)
    list(JOIN shown "\n  " listing)
    message(FATAL_ERROR
            "${count} path(s) written outside the tests' own roots, under the environment's "
            "root ${ROOT} (in a real run: under /):\n  ${listing}")
  endif()
  message(STATUS "nothing written outside the tests' own roots")
else()
  message(FATAL_ERROR "stray_root.cmake: MODE is clear or check")
endif()
