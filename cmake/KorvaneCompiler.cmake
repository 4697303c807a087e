# Compiler and linker settings shared by every target.

find_program(KORVANE_CCACHE ccache)
if(KORVANE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${KORVANE_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${KORVANE_CCACHE}")
endif()

add_library(korvane_warnings INTERFACE)
target_compile_options(korvane_warnings INTERFACE -Wall -Wextra)
if(KORVANE_WERROR)
  target_compile_options(korvane_warnings INTERFACE -Werror)
endif()

# Debug information: "full" for a debugger; "lines" (the file and line of each instruction, which
# stack traces and sanitizer reports need) compiles a cold tree a fifth to a third faster, and is
# what CI builds.
set(KORVANE_DEBUG_INFO "full" CACHE STRING "Debug information: full or lines")
set_property(CACHE KORVANE_DEBUG_INFO PROPERTY STRINGS full lines)
if(KORVANE_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-gline-tables-only)
elseif(NOT KORVANE_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "KORVANE_DEBUG_INFO is full or lines, not ${KORVANE_DEBUG_INFO}")
endif()

# LLVM's linker where it is there: a sanitized test program links four times faster than with
# the system's, and a cold build ends with a row of such links.
find_program(KORVANE_LLD NAMES ld.lld-16)
if(KORVANE_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_link_options("--ld-path=${KORVANE_LLD}")
endif()

# At most this many links at once, beside the build's compile jobs: a sanitized link of the larger
# test programs takes several times a compile's memory.
set(KORVANE_LINK_JOBS "" CACHE STRING "Links at once (empty: as many as the build's jobs)")
if(KORVANE_LINK_JOBS)
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS korvane_link=${KORVANE_LINK_JOBS})
  set(CMAKE_JOB_POOL_LINK korvane_link)
endif()

if(KORVANE_SANITIZE)
  add_compile_options(-fsanitize=${KORVANE_SANITIZE} -fno-omit-frame-pointer)
  if(KORVANE_SANITIZE MATCHES "address")
    # The optimisation AddressSanitizer is meant for: a fifth less compile time than -O2, and
    # reports as exact. Not -O0: it compiles the code under test in less than half the time, but
    # the picture and stream code then runs three times slower, past what the sanitizer tests of
    # pictures wait for. What depends on optimised timing runs in the optimised build.
    add_compile_options(-O1)
  endif()
  add_link_options(-fsanitize=${KORVANE_SANITIZE})
  if(KORVANE_SANITIZE MATCHES "undefined" AND KORVANE_SANITIZE MATCHES "address")
    # Beside AddressSanitizer, UndefinedBehaviorSanitizer's object-size check adds little: it
    # reports an access past the bytes the optimiser can see an object has, and AddressSanitizer
    # reports the same access where it lands, in the red zone around the object. Alone it costs
    # the sanitized build a sixth of its processor time (most of UndefinedBehaviorSanitizer's part).
    add_compile_options(-fno-sanitize=object-size)
  endif()
  if(KORVANE_SANITIZE MATCHES "thread")
    # ThreadSanitizer does not understand standalone fences; Asio's handler fences are redundant
    # with the locks of its scheduler, so leave them out rather than silence the warning.
    add_compile_definitions(BOOST_ASIO_DISABLE_FENCED_BLOCK)
  endif()
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
