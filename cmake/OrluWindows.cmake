# The Windows build: what it leaves out until the Win32 pieces it needs exist,
# the manifest of its programs, and how its tests run (under Wine, each in a
# world of its own).

# Targets that cannot build for Windows yet, each under what it waits for.
# They stay configured (so their lists keep working) but out of `all`, and a
# test among them is not registered. Strike a name once it links.
set(ORLU_WINDOWS_PENDING
  # The platform headers in the project's own types (uid_t in spawn.h, the
  # inline getuid() of letter_map.h) and everything built on them.
  orlu_bridge orlu_bridge_testing orlu_install_layout
  bridge_api_test drive_security_test drive_login_worker_test fingerprint_core_test
  fingerprint_workers_threaded_test
  # The command line also waits for the disk formatting and the format
  # prompt on Windows (common/bridge links them).
  orlu_cli_core orlussd-cli cli_password_rules_test cli_round_trip_test
  orlu_service_core ORLUSSDServer service_controller_test service_session_test
  # The Win32 implementations of the platform's interfaces, each test with its
  # own.
  platform_file_io_test platform_profile_test platform_process_test platform_spawn_test
  platform_dynamic_library_test platform_tcp_connection_test platform_user_session_test
  platform_terminal_test platform_trusted_files_test platform_service_control_test
  platform_service_signals_test platform_session_signals_test platform_device_events_test
  platform_volume_test
  # Tests on emulated drives above the emulator.
  bridge_emulated_test drive_emulated_test
  fingerprint_emulated_test service_watcher_test service_main_test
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

# Every executable target of a folder and the folders below it.
function(orlu_windows_executables dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orlu_windows_executables(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called once every folder is added: every program gets the manifest, and the
# pending targets leave `all`.
function(orlu_windows_finish)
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
