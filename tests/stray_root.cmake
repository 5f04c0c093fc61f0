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
# The tests' system temp folder (TEMP, their TMPDIR) is checked the same way:
# every test removes the roots it made there, so it is empty at the end.
#   cmake -DMODE=clear -DROOT=<folder> [-DTEMP=<folder>] -P stray_root.cmake
#       empties the folders first
#   cmake -DMODE=check -DROOT=<folder> [-DTEMP=<folder>] -P stray_root.cmake
#       fails, naming what is there
if(NOT ROOT)
  message(FATAL_ERROR "stray_root.cmake: ROOT is required")
endif()
set(fixed home etc tmp home/tollgar etc/tollgar)
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE "${ROOT}")
  foreach(folder ${fixed})
    file(MAKE_DIRECTORY "${ROOT}/${folder}")
  endforeach()
  if(TEMP)
    file(REMOVE_RECURSE "${TEMP}")
    file(MAKE_DIRECTORY "${TEMP}")
  endif()
elseif(MODE STREQUAL "check")
  # The paths under a folder, those of the second argument left out, the
  # first 40 of them joined for the message.
  function(left_in folder skip count_var listing_var)
    file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
    if(skip)
      list(REMOVE_ITEM written ${skip})
    endif()
    list(LENGTH written count)
    set(listing "")
    if(count GREATER 0)
      list(SORT written)
      list(SUBLIST written 0 40 shown)
      list(JOIN shown "\n  " listing)
    endif()
    set(${count_var} ${count} PARENT_SCOPE)
    set(${listing_var} "${listing}" PARENT_SCOPE)
  endfunction()
  left_in("${ROOT}" "${fixed}" count listing)
  set(faults "")
  if(count GREATER 0)
    string(APPEND faults
           "${count} path(s) written outside the tests' own roots, under the environment's "
           "root ${ROOT} (in a real run: under /):\n  ${listing}\n")
  endif()
  if(TEMP AND EXISTS "${TEMP}")
    left_in("${TEMP}" "" count listing)
    if(count GREATER 0)
      string(APPEND faults
             "${count} path(s) left in the tests' temp folder ${TEMP} (in a real run: the "
             "system's /tmp):\n  ${listing}\n")
    endif()
  endif()
  if(faults)
    message(FATAL_ERROR "${faults}")
  endif()
  message(STATUS "nothing written outside the tests' own roots, nothing left in the temp folder")
else()
  message(FATAL_ERROR "stray_root.cmake: MODE is clear or check")
endif()
