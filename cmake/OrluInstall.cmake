# Installation and packaging.
#
# `cmake --install` lays the programs out below one installation root
# (ORLU_INSTALL_ROOT): "app" (the client, orlussd-cli, the language folder),
# "service" (ORLUSSDServer) and "lib" (the bridge library, which the programs
# find through their run path $ORIGIN/../lib, so an installation works
# wherever it is unpacked). The system's own places get the desktop entry, the
# icon at the hicolor sizes, the systemd unit, the udev rule and the polkit
# policy.
#
# Two components: "app" (the package orlussd) and "emulator" (the package
# orlussd-emulator: the emulated bridge library and drivesim), so that a real
# bridge library can take the emulated one's place.
set(ORLU_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/cmake/packaging)
set(ORLU_PACKAGE_NAME orlussd)
set(ORLU_PACKAGE_CONTACT "ORLU SSD maintainers <maintainers@orlussd.example>")

if(NOT IS_ABSOLUTE "${ORLU_INSTALL_ROOT}")
  message(FATAL_ERROR "ORLU_INSTALL_ROOT must be an absolute path: ${ORLU_INSTALL_ROOT}")
endif()

pkg_get_variable(ORLU_SYSTEMD_UNIT_DIR systemd systemdsystemunitdir)
if(NOT ORLU_SYSTEMD_UNIT_DIR)
  set(ORLU_SYSTEMD_UNIT_DIR /lib/systemd/system)
endif()
pkg_get_variable(ORLU_UDEV_DIR udev udevdir)
if(NOT ORLU_UDEV_DIR)
  set(ORLU_UDEV_DIR /lib/udev)
endif()

set(ORLU_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${ORLU_GENERATED_DIR})

# --- Programs and the bridge library ---
set_target_properties(ORLUSSD orlussd-cli ORLUSSDServer PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS ORLUSSD orlussd-cli RUNTIME DESTINATION "${ORLU_INSTALL_ROOT}/app" COMPONENT app)
install(TARGETS ORLUSSDServer RUNTIME DESTINATION "${ORLU_INSTALL_ROOT}/service" COMPONENT app)
get_property(ORLU_LANGUAGE_SOURCE_DIR GLOBAL PROPERTY ORLU_LANGUAGE_SOURCE_DIR)
get_directory_property(language_files DIRECTORY ${ORLU_LANGUAGE_SOURCE_DIR}
  DEFINITION ORLU_LANGUAGE_FILES)
foreach(file IN LISTS language_files)
  install(FILES ${ORLU_LANGUAGE_SOURCE_DIR}/${file}
    DESTINATION "${ORLU_INSTALL_ROOT}/app/language" COMPONENT app)
endforeach()

install(TARGETS JMUsbDll LIBRARY DESTINATION "${ORLU_INSTALL_ROOT}/lib" COMPONENT emulator)
install(TARGETS drivesim RUNTIME DESTINATION "${ORLU_INSTALL_ROOT}/emulator" COMPONENT emulator)

# --- System integration ---
# The unit is the one the service program writes when it installs itself.
add_custom_command(OUTPUT ${ORLU_GENERATED_DIR}/ORLUSSDServer.service
  COMMAND orlu_service_unit > ${ORLU_GENERATED_DIR}/ORLUSSDServer.service
  DEPENDS orlu_service_unit
  VERBATIM)
add_custom_target(orlu_service_unit_file ALL DEPENDS ${ORLU_GENERATED_DIR}/ORLUSSDServer.service)
configure_file(${ORLU_PACKAGING_DIR}/org.orlussd.service.policy.in
  ${ORLU_GENERATED_DIR}/org.orlussd.service.policy @ONLY)
configure_file(${ORLU_PACKAGING_DIR}/orlussd.desktop.in ${ORLU_GENERATED_DIR}/orlussd.desktop @ONLY)
install(FILES ${ORLU_GENERATED_DIR}/ORLUSSDServer.service
  DESTINATION ${ORLU_SYSTEMD_UNIT_DIR} COMPONENT app)
install(FILES ${ORLU_PACKAGING_DIR}/70-orlussd.rules
  DESTINATION ${ORLU_UDEV_DIR}/rules.d COMPONENT app)
install(FILES ${ORLU_GENERATED_DIR}/org.orlussd.service.policy
  DESTINATION /usr/share/polkit-1/actions COMPONENT app)
install(FILES ${ORLU_GENERATED_DIR}/orlussd.desktop
  DESTINATION /usr/share/applications COMPONENT app)

# The icon, drawn from its SVG source at the hicolor sizes.
find_program(ORLU_RSVG_CONVERT rsvg-convert REQUIRED)
set(ORLU_ICON_SOURCE ${PROJECT_SOURCE_DIR}/client/resources/images/src/app_icon.svg)
set(ORLU_ICON_OUTPUTS "")
foreach(size 16 24 32 48 64 128 256)
  set(icon ${ORLU_GENERATED_DIR}/icons/${size}x${size}/orlussd.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORLU_GENERATED_DIR}/icons/${size}x${size}
    COMMAND ${ORLU_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${ORLU_ICON_SOURCE}
    DEPENDS ${ORLU_ICON_SOURCE}
    VERBATIM)
  list(APPEND ORLU_ICON_OUTPUTS ${icon})
  install(FILES ${icon} DESTINATION /usr/share/icons/hicolor/${size}x${size}/apps COMPONENT app)
endforeach()
add_custom_target(orlu_package_icons ALL DEPENDS ${ORLU_ICON_OUTPUTS})
install(FILES ${ORLU_ICON_SOURCE} DESTINATION /usr/share/icons/hicolor/scalable/apps
  RENAME orlussd.svg COMPONENT app)

# --- Package documentation: copyright, changelog, and what lintian is told ---
file(READ ${PROJECT_SOURCE_DIR}/client/resources/fonts/LICENSE ORLU_FONT_COPYRIGHT)
string(FIND "${ORLU_FONT_COPYRIGHT}" "License: OFL-1.1\n" font_begin)
string(FIND "${ORLU_FONT_COPYRIGHT}" "Files: debian/" font_end)
math(EXPR font_length "${font_end} - ${font_begin}")
string(SUBSTRING "${ORLU_FONT_COPYRIGHT}" ${font_begin} ${font_length} ORLU_FONT_LICENSES)
string(STRIP "${ORLU_FONT_LICENSES}" ORLU_FONT_LICENSES)
foreach(package ${ORLU_PACKAGE_NAME} ${ORLU_PACKAGE_NAME}-emulator)
  if(package STREQUAL ORLU_PACKAGE_NAME)
    set(component app)
  else()
    set(component emulator)
  endif()
  set(doc_dir ${ORLU_GENERATED_DIR}/doc/${package})
  configure_file(${ORLU_PACKAGING_DIR}/copyright.in ${doc_dir}/copyright @ONLY)
  set(PACKAGE ${package})
  set(VERSION ${PROJECT_VERSION})
  set(CONTACT "${ORLU_PACKAGE_CONTACT}")
  configure_file(${ORLU_PACKAGING_DIR}/changelog.in ${doc_dir}/changelog @ONLY)
  add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND gzip -n -9 -c ${doc_dir}/changelog > ${doc_dir}/changelog.gz
    DEPENDS ${doc_dir}/changelog
    VERBATIM)
  list(APPEND ORLU_DOC_OUTPUTS ${doc_dir}/changelog.gz)
  install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
    DESTINATION /usr/share/doc/${package} COMPONENT ${component})
  # Programs live in the installation root below /opt by design.
  file(WRITE ${ORLU_GENERATED_DIR}/lintian/${package}
    "${package}: dir-or-file-in-opt [opt/*]\n")
  install(FILES ${ORLU_GENERATED_DIR}/lintian/${package}
    DESTINATION /usr/share/lintian/overrides COMPONENT ${component})
endforeach()
add_custom_target(orlu_package_docs ALL DEPENDS ${ORLU_DOC_OUTPUTS})

# --- Maintainer scripts of the orlussd package ---
foreach(script postinst prerm postrm)
  configure_file(${ORLU_PACKAGING_DIR}/${script}.in ${ORLU_GENERATED_DIR}/control/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
endforeach()

# --- CPack: Debian packages from the same install rules ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORLU_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORLU_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VENDOR "ORLU SSD")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL app emulator)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_APP_PACKAGE_NAME ${ORLU_PACKAGE_NAME})
# pkexec: the service offered to an administrator; udisks2 and exfatprogs: the
# erase's partition and format of a drive's disk.
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "pkexec, udisks2, exfatprogs")
# The client loads SDL 2 only when it opens a real window, so the computed
# dependencies (added to these) do not name it.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_APP_PACKAGE_CONTROL_EXTRA
  ${ORLU_GENERATED_DIR}/control/postinst ${ORLU_GENERATED_DIR}/control/prerm
  ${ORLU_GENERATED_DIR}/control/postrm)
set(CPACK_COMPONENT_APP_DESCRIPTION
  "companion software of the ORLU SSD\nThe client unlocks a locked ORLU SSD, sets, changes and removes its password\nand shows its capacity; the device-watch service starts the client when a\nlocked drive is attached.")
set(CPACK_DEBIAN_EMULATOR_PACKAGE_NAME ${ORLU_PACKAGE_NAME}-emulator)
set(CPACK_COMPONENT_EMULATOR_DESCRIPTION
  "emulated ORLU SSD drives for orlussd\nAn emulated bridge library and the drivesim command, which attach emulated\ndrives, for trying the software without the drive.")
include(CPack)

# The packages build, hold what the rules promise, pass lintian, and run from
# wherever they are unpacked. Not for sanitizer builds, which are not shipped.
if(NOT ORLU_SANITIZE)
  add_test(NAME orlu_package_test
    COMMAND ${ORLU_TEST_WORLD} ${ORLU_PACKAGING_DIR}/package_test.sh ${CMAKE_BINARY_DIR} ${ORLU_INSTALL_ROOT}
      ${ORLU_SYSTEMD_UNIT_DIR} ${ORLU_UDEV_DIR})
  # It starts the client and the service, which look for each other's
  # processes by name: nothing else may run beside it.
  set_tests_properties(orlu_package_test PROPERTIES RUN_SERIAL ON LABELS package TIMEOUT 900)
endif()
