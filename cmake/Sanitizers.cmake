# Sanitizer builds: every target, C and C++, compiled and linked with the same flags.
if(VO_SANITIZE STREQUAL "address")
  set(vo_sanitizer_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(VO_SANITIZE STREQUAL "thread")
  set(vo_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VO_SANITIZE must be empty, \"address\" or \"thread\", not \"${VO_SANITIZE}\"")
endif()

if(vo_sanitizer_flags)
  add_compile_options(${vo_sanitizer_flags})
  add_link_options(${vo_sanitizer_flags})
endif()
