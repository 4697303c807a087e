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

if(KORVANE_SANITIZE)
  add_compile_options(-fsanitize=${KORVANE_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KORVANE_SANITIZE})
  if(KORVANE_SANITIZE MATCHES "thread")
    # ThreadSanitizer does not understand standalone fences; Asio's handler fences are redundant
    # with the locks of its scheduler, so leave them out rather than silence the warning.
    add_compile_definitions(BOOST_ASIO_DISABLE_FENCED_BLOCK)
  endif()
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
