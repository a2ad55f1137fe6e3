# Checked builds for the risky code. ELLOWMARCH_SANITIZE=address builds with AddressSanitizer
# and UndefinedBehaviorSanitizer (LeakSanitizer included), =thread with ThreadSanitizer. Both
# compile at -O1 without debug information, which keeps the build fast and the tests quick
# enough, whatever CMAKE_BUILD_TYPE asks for. ELLOWMARCH_FUZZ (clang, with address) adds the
# coverage instrumentation that libFuzzer needs and the targets in fuzz/.
set(ELLOWMARCH_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")
set_property(CACHE ELLOWMARCH_SANITIZE PROPERTY STRINGS "" address thread)
option(ELLOWMARCH_FUZZ "Build the fuzz targets of fuzz/ (clang and ELLOWMARCH_SANITIZE=address)" OFF)
option(ELLOWMARCH_WERROR "Treat compiler warnings as errors" OFF)

if(ELLOWMARCH_WERROR)
  add_compile_options(-Werror)
endif()

if(ELLOWMARCH_SANITIZE STREQUAL "address")
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(ELLOWMARCH_SANITIZE STREQUAL "thread")
  set(sanitizer_flags -fsanitize=thread)
elseif(NOT ELLOWMARCH_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ELLOWMARCH_SANITIZE is address, thread or empty, not '${ELLOWMARCH_SANITIZE}'")
endif()

if(ELLOWMARCH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT ELLOWMARCH_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "ELLOWMARCH_FUZZ needs clang and ELLOWMARCH_SANITIZE=address")
  endif()
  # clang 14 cannot emit the function sanitizer's prologue data next to coverage counters
  # in coroutines ("Cannot represent a difference across sections").
  list(APPEND sanitizer_flags -fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()

if(sanitizer_flags)
  add_compile_options(-O1 -fno-omit-frame-pointer ${sanitizer_flags})
  add_link_options(${sanitizer_flags})
endif()
