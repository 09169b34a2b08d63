# orlu_add_test(NAME SOURCES a.cc b.cc LIBS lib1 lib2 [THREADED] [SERIAL] [LABEL label])
# Builds a GoogleTest executable and registers its cases with ctest.
# THREADED marks tests that exercise threads; the ThreadSanitizer run picks
# them with `ctest -L threaded`; LABEL names another group (e2e: the real
# programs on an X server of their own); SERIAL runs its tests alone.
function(orlu_add_test name)
  cmake_parse_arguments(T "THREADED;SERIAL" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300 RUN_SERIAL ${serial})
endfunction()
