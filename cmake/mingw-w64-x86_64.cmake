# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# that std::thread and std::mutex are there).
#
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
#
# The libraries Windows lacks (GoogleTest, pugixml, jsoncpp, libzip) come from
# a prefix that scripts/cross-libraries.sh builds once and caches; its path is
# ORLU_CROSS_PREFIX (cache variable or environment). Without one, the script
# is run here: it builds the prefix if it is missing and names it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORLU_CROSS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORLU_CROSS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORLU_CROSS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORLU_CROSS_TRIPLET}-windres)

if(NOT ORLU_CROSS_PREFIX AND DEFINED ENV{ORLU_CROSS_PREFIX})
  set(ORLU_CROSS_PREFIX $ENV{ORLU_CROSS_PREFIX})
endif()
if(NOT ORLU_CROSS_PREFIX)
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/cross-libraries.sh
    OUTPUT_VARIABLE ORLU_CROSS_PREFIX
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE cross_libraries_result)
  if(NOT cross_libraries_result EQUAL 0)
    message(FATAL_ERROR "scripts/cross-libraries.sh failed (${cross_libraries_result})")
  endif()
endif()
set(ORLU_CROSS_PREFIX ${ORLU_CROSS_PREFIX} CACHE PATH "Cross-built libraries for Windows")
# try_compile projects see the same prefix without running the script again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORLU_CROSS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ORLU_CROSS_TRIPLET} ${ORLU_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread are linked in statically: every .exe
# and the DLL run on their own, with no MinGW DLLs to ship beside them or to
# find under Wine, and the bridge DLL's plain C interface shares no runtime
# state with its callers.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
