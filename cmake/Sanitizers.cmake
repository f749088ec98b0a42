# Sanitizer builds: every target, C and C++, compiled and linked with the same flags.
if(MBFX_SANITIZE STREQUAL "address")
  set(mbfx_sanitizer_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(MBFX_SANITIZE STREQUAL "thread")
  set(mbfx_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT MBFX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "MBFX_SANITIZE must be empty, \"address\" or \"thread\", not \"${MBFX_SANITIZE}\"")
endif()

if(mbfx_sanitizer_flags)
  add_compile_options(${mbfx_sanitizer_flags})
  add_link_options(${mbfx_sanitizer_flags})
endif()
