# The Windows build: what it leaves out until the Win32 pieces it needs exist,
# the manifest of its programs, and how its tests run (under Wine, each in a
# world of its own).

# Targets that cannot build for Windows yet, each under what it waits for.
# They stay configured (so their lists keep working) but out of `all`, and a
# test among them is not registered. Strike a name once it links.
set(ORLU_WINDOWS_PENDING
  # Tests that still reach POSIX calls of their own (signals, sockets, fork).
  cli_round_trip_test service_controller_test service_session_test
  # The erase's wait hears a letter going through the letter map's watch,
  # which on Windows listens to the system's letters, not a test's own map.
  drive_security_test
  # The Win32 implementations of the platform's interfaces, each test with its
  # own.
  platform_file_io_test platform_process_test platform_spawn_test
  platform_tcp_connection_test platform_user_session_test
  platform_terminal_test platform_trusted_files_test platform_service_control_test
  platform_service_signals_test platform_session_signals_test platform_device_events_test
  platform_volume_test
  # Tests on emulated drives above the emulator.
  bridge_emulated_test drive_emulated_test
  fingerprint_emulated_test service_watcher_test service_main_test
)

# Files free of the OS (scripts/portable_sources.py) that do not compile for
# Windows yet, each under why. The build compiles every other one for Windows
# (the portable_check target) and fails when one does not; it names a file
# listed here that has come to compile, to be struck.
set(ORLU_WINDOWS_NOT_YET_PORTABLE
  # Built for Windows with its own target (orlu_install_layout).
  common/install/install_layout.cc
  # HTTPS through OpenSSL instead of the platform.
  client/update/https_client.cc client/update/update_check.cc
  # Drawing and text through cairo and pango (the window's Windows backends
  # come with the window).
  toolkit/edit.cc toolkit/gif_anim.cc toolkit/paint_context.cc toolkit/paint_manager.cc
  toolkit/png.cc
  # setenv() for the font configuration.
  tools/skin_gallery/skin_gallery_main.cc
)

# Runs a test program under Wine in the build's own Wine prefix, with a home,
# profile and temporary folders of its own (scripts/wine-test-world.sh).
set(ORLU_WINE_TEST_WORLD ${PROJECT_SOURCE_DIR}/scripts/wine-test-world.sh
  --prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORLU_WINE_TEST_WORLD})

enable_language(RC)

# The manifest every program carries (cmake/windows/program.manifest), as the
# resource Windows reads at process start (RT_MANIFEST, id 1).
set(ORLU_PROGRAM_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/windows/program.manifest)
set(ORLU_PROGRAM_MANIFEST_RC ${CMAKE_BINARY_DIR}/program_manifest.rc)
file(CONFIGURE OUTPUT ${ORLU_PROGRAM_MANIFEST_RC}
  CONTENT "1 24 \"${ORLU_PROGRAM_MANIFEST}\"\n")
set_source_files_properties(${ORLU_PROGRAM_MANIFEST_RC} PROPERTIES
  OBJECT_DEPENDS ${ORLU_PROGRAM_MANIFEST})

# Every target of a folder and the folders below it.
function(orlu_windows_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orlu_windows_targets(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every executable target of a folder and the folders below it.
function(orlu_windows_executables dir out)
  orlu_windows_targets(${dir} targets)
  set(found "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The portable_check target: each file free of the OS compiled for Windows
# (syntax only), unless a target of this build compiles it already. A file of
# a target gets that target's definitions and include folders.
function(orlu_windows_portable_check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/portable_sources.py
      ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE portable OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" portable "${portable}")

  # Which target compiles which file, and whether this build builds it.
  orlu_windows_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      string(MAKE_C_IDENTIFIER "${source}" key)
      set(owner_${key} ${target})
    endforeach()
  endforeach()

  set(flags -std=c++20 -Wall -Wextra -Werror -Wno-missing-field-initializers
    -Wno-maybe-uninitialized -I${PROJECT_SOURCE_DIR} -I${ORLU_CROSS_PREFIX}/include)
  set(stamps "")
  foreach(file IN LISTS portable)
    string(MAKE_C_IDENTIFIER "${file}" key)
    set(owner "${owner_${key}}")
    if(owner AND NOT owner IN_LIST ORLU_WINDOWS_PENDING)
      continue()
    endif()
    set(target_flags "")
    if(owner)
      set(definitions "$<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>")
      set(includes "$<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>")
      set(target_flags "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},$<SEMICOLON>-D>>"
        "$<$<BOOL:${includes}>:-I$<JOIN:${includes},$<SEMICOLON>-I>>")
    endif()
    set(mode must)
    if(file IN_LIST ORLU_WINDOWS_NOT_YET_PORTABLE)
      set(mode not-yet)
    endif()
    set(stamp ${CMAKE_BINARY_DIR}/portable_check/${file}.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/portable_check
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-syntax-check.sh ${mode} ${stamp}
        ${stamp}.d ${PROJECT_SOURCE_DIR}/${file} ${CMAKE_CXX_COMPILER} ${flags} ${target_flags}
      DEPENDS ${PROJECT_SOURCE_DIR}/${file} ${PROJECT_SOURCE_DIR}/scripts/windows-syntax-check.sh
      DEPFILE ${stamp}.d
      COMMENT "Checking that ${file} compiles for Windows"
      COMMAND_EXPAND_LISTS VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(portable_check ALL DEPENDS ${stamps})
  # A new file free of the OS is checked once CMake runs again, which adding
  # it to a CMakeLists.txt does.
endfunction()

# Called once every folder is added: every program gets the manifest, the
# files free of the OS are checked, and the pending targets leave `all`.
function(orlu_windows_finish)
  orlu_windows_portable_check()
  orlu_windows_executables(${PROJECT_SOURCE_DIR} programs)
  foreach(program IN LISTS programs)
    target_sources(${program} PRIVATE ${ORLU_PROGRAM_MANIFEST_RC})
  endforeach()
  foreach(target IN LISTS ORLU_WINDOWS_PENDING)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()
