# Patched copies of source trees: Debian's JUCE modules (every build) and, for the Windows cross
# build, Debian's source packages of the image libraries are copied into the build folder and
# fixed there, never where they came from.

include_guard(GLOBAL)

# Runs a command; a failure ends the configuration with the command's output.
function(mbfx_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${output}")
  endif()
endfunction()

# mbfx_patched_tree(<dir> [COPY <folder>] [ARCHIVES <archive>...] [SERIES <series file>]
#                 [PATCHES <diff>...] [REPLACE <file> <from> <to>]...)
# Lays out <dir> afresh: the contents of the COPY folder, or the ARCHIVES unpacked one on top of
# the other (the first, an upstream tarball, without its single top folder). Then the unified
# diffs that the SERIES file (a path in <dir>, as debian/patches/series) lists are applied in its
# order, with no fuzz, then the PATCHES (unified diffs given by full path, -p1, no fuzz), and each
# REPLACE swaps the text <from> in <file> (a path in <dir>) for <to>
# (the texts hold no semicolon: CMake would split them). A patch that does not apply or a text
# that is not there ends the configuration: the source is not the version the fixes were made for.
function(mbfx_patched_tree dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COPY;SERIES" "ARCHIVES;PATCHES;REPLACE")
  file(REMOVE_RECURSE "${dir}")

  if(arg_COPY)
    file(COPY "${arg_COPY}/" DESTINATION "${dir}")
  endif()
  if(arg_ARCHIVES)
    list(POP_FRONT arg_ARCHIVES upstream)
    set(unpack "${dir}.unpack")
    file(REMOVE_RECURSE "${unpack}")
    file(ARCHIVE_EXTRACT INPUT "${upstream}" DESTINATION "${unpack}")
    file(GLOB top LIST_DIRECTORIES true "${unpack}/*")
    list(LENGTH top tops)
    if(NOT tops EQUAL 1)
      message(FATAL_ERROR "${upstream} has no single top folder")
    endif()
    file(RENAME "${top}" "${dir}")
    file(REMOVE_RECURSE "${unpack}")
    foreach(archive IN LISTS arg_ARCHIVES)
      file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${dir}")
    endforeach()
  endif()

  if(arg_SERIES)
    file(STRINGS "${dir}/${arg_SERIES}" series)
    get_filename_component(patch_dir "${arg_SERIES}" DIRECTORY)
    foreach(line IN LISTS series)
      string(STRIP "${line}" patch)
      if(patch STREQUAL "" OR patch MATCHES "^#")
        continue()
      endif()
      mbfx_run("${dir}: patch ${patch}" patch -p1 --batch --forward --fuzz=0 --quiet -i "${patch_dir}/${patch}"
             WORKING_DIRECTORY "${dir}")
    endforeach()
  endif()

  foreach(patch IN LISTS arg_PATCHES)
    mbfx_run("${dir}: patch ${patch}" patch -p1 --batch --forward --fuzz=0 --quiet -i "${patch}"
           WORKING_DIRECTORY "${dir}")
  endforeach()

  list(LENGTH arg_REPLACE count)
  math(EXPR remainder "${count} % 3")
  if(NOT remainder EQUAL 0)
    message(FATAL_ERROR "mbfx_patched_tree: REPLACE takes a file, a text and its replacement")
  endif()
  while(arg_REPLACE)
    list(POP_FRONT arg_REPLACE name from to)
    file(READ "${dir}/${name}" text)
    string(REPLACE "${from}" "${to}" fixed "${text}")
    if(fixed STREQUAL text)
      message(FATAL_ERROR "${dir}: \"${from}\" not found in ${name}; the fix was made for another version")
    endif()
    file(WRITE "${dir}/${name}" "${fixed}")
  endwhile()

  # A copy keeps its source's time stamps: a fix taken out would bring back a file older than
  # the objects built from its fixed form, and nothing would rebuild. Every file of the tree
  # takes the time it was laid out.
  file(GLOB_RECURSE laid_out "${dir}/*")
  if(laid_out)
    file(TOUCH_NOCREATE ${laid_out})
  endif()
endfunction()
