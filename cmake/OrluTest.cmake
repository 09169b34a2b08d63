# Every test runs through this script: a home, XDG folders and (where the
# system allows) processes of its own, so that a run neither reads nor
# changes the home of whoever runs it, nor counts their programs as its own.
# A test registered with add_test puts it before its command.
set(ORLU_TEST_WORLD ${CMAKE_CURRENT_LIST_DIR}/../scripts/test-world.sh)
cmake_path(NORMAL_PATH ORLU_TEST_WORLD)

# orlu_add_test(NAME SOURCES a.cc b.cc LIBS lib1 lib2 [THREADED] [SERIAL] [LABEL label])
# Builds a GoogleTest executable and registers its cases with ctest, each
# case in a world of its own (ORLU_TEST_WORLD).
# THREADED marks tests that exercise threads; the ThreadSanitizer run picks
# them with `ctest -L threaded`; LABEL names another group (e2e: the real
# programs on an X server of their own); SERIAL runs its tests alone.
function(orlu_add_test name)
  cmake_parse_arguments(T "THREADED;SERIAL" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(WIN32 AND name IN_LIST ORLU_WINDOWS_PENDING)
    return()
  endif()
  # gtest_discover_tests runs each case (and the listing) through the
  # target's emulator before CMake 3.29, through its TEST_LAUNCHER since.
  # On Windows that is Wine, and the cases are listed when ctest runs, not
  # at build time, so that building needs no Wine.
  if(WIN32)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ORLU_WINE_TEST_WORLD}")
    set(discovery_mode PRE_TEST)
  else()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${ORLU_TEST_WORLD}
      TEST_LAUNCHER ${ORLU_TEST_WORLD})
    set(discovery_mode POST_BUILD)
  endif()
  # One label per test: gtest_discover_tests splits a list-valued property.
  set(label unit)
  if(T_THREADED)
    set(label threaded)
  endif()
  if(T_LABEL)
    set(label ${T_LABEL})
  endif()
  set(serial OFF)
  if(T_SERIAL)
    set(serial ON)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery_mode}
    PROPERTIES LABELS ${label} TIMEOUT 300 RUN_SERIAL ${serial})
endfunction()
