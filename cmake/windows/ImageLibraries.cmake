# libpng and libjpeg for the Windows cross build. Debian's JUCE modules take them from the
# system; for Windows they are built here, at configure time, from Debian's source packages kept
# in third_party/ (the upstream tarball with Debian's patches applied in their series order), as
# static libraries with the same toolchain as the plug-in.

include("${CMAKE_CURRENT_LIST_DIR}/../PatchedTree.cmake")

set(MBFX_THIRD_PARTY_DIR "${CMAKE_CURRENT_LIST_DIR}/../../third_party")

# Builds both libraries into prefix/include and prefix/lib once per change of the sources, this
# file, PatchedTree.cmake or the toolchain.
function(mbfx_build_image_libraries prefix)
  set(png_orig libpng1.6_1.6.39.orig.tar.gz)
  set(png_debian libpng1.6_1.6.39-2+deb12u5.debian.tar.xz)
  set(jpeg_orig libjpeg-turbo_2.1.5.orig.tar.gz)
  set(jpeg_debian libjpeg-turbo_2.1.5-2.debian.tar.xz)

  set(stamp_text "")
  foreach(f IN ITEMS ${png_orig} ${png_debian} ${jpeg_orig} ${jpeg_debian})
    file(SHA256 "${MBFX_THIRD_PARTY_DIR}/${f}" h)
    string(APPEND stamp_text "${h} ")
  endforeach()
  foreach(recipe IN ITEMS "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../PatchedTree.cmake")
    file(SHA256 "${recipe}" h)
    string(APPEND stamp_text "${h} ")
  endforeach()
  string(APPEND stamp_text "${CMAKE_TOOLCHAIN_FILE} ${CMAKE_C_FLAGS}")
  set(stamp "${prefix}/stamp")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old_stamp)
    if(old_stamp STREQUAL stamp_text)
      return()
    endif()
  endif()

  file(REMOVE_RECURSE "${prefix}")
  file(MAKE_DIRECTORY "${prefix}/include" "${prefix}/lib")
  set(work "${prefix}/work")
  set(common_flags "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}")

  message(STATUS "Image libraries: building libpng 1.6.39 for ${CMAKE_SYSTEM_PROCESSOR}")
  mbfx_patched_tree("${work}/png/src" ARCHIVES "${MBFX_THIRD_PARTY_DIR}/${png_orig}" "${MBFX_THIRD_PARTY_DIR}/${png_debian}"
                  SERIES debian/patches/series)
  mbfx_run("Image libraries: configure libpng" "${CMAKE_COMMAND}" -S "${work}/png/src" -B "${work}/png/build" -G "${CMAKE_GENERATOR}"
         "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}" -DCMAKE_BUILD_TYPE=Release "${common_flags}" "-DCMAKE_INSTALL_PREFIX=${prefix}"
         -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF)
  mbfx_run("Image libraries: build libpng" "${CMAKE_COMMAND}" --build "${work}/png/build" --target png_static)
  file(COPY "${work}/png/src/png.h" "${work}/png/src/pngconf.h" "${work}/png/build/pnglibconf.h"
       DESTINATION "${prefix}/include")
  file(COPY "${work}/png/build/libpng16.a" DESTINATION "${prefix}/lib")

  message(STATUS "Image libraries: building libjpeg-turbo 2.1.5 for ${CMAKE_SYSTEM_PROCESSOR}")
  mbfx_patched_tree("${work}/jpeg/src" ARCHIVES "${MBFX_THIRD_PARTY_DIR}/${jpeg_orig}" "${MBFX_THIRD_PARTY_DIR}/${jpeg_debian}"
                  SERIES debian/patches/series)
  mbfx_run("Image libraries: configure libjpeg" "${CMAKE_COMMAND}" -S "${work}/jpeg/src" -B "${work}/jpeg/build" -G "${CMAKE_GENERATOR}"
         "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}" -DCMAKE_BUILD_TYPE=Release "${common_flags}" "-DCMAKE_INSTALL_PREFIX=${prefix}"
         -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF)
  # The Windows jconfig.h leaves out its typedef of boolean (unsigned char) once the Windows
  # headers have made the same one; the framework includes jpeglib.h inside a namespace of its
  # own and takes boolean from there, so the typedef is made in every case (a repeated typedef
  # of the same type is valid C and C++).
  file(APPEND "${work}/jpeg/build/jconfig.h" "\ntypedef unsigned char boolean;\n")
  mbfx_run("Image libraries: build libjpeg" "${CMAKE_COMMAND}" --build "${work}/jpeg/build" --target jpeg-static)
  file(COPY "${work}/jpeg/src/jpeglib.h" "${work}/jpeg/src/jmorecfg.h" "${work}/jpeg/src/jerror.h" "${work}/jpeg/src/jpegint.h"
            "${work}/jpeg/build/jconfig.h" DESTINATION "${prefix}/include")
  file(COPY "${work}/jpeg/build/libjpeg.a" DESTINATION "${prefix}/lib")

  file(REMOVE_RECURSE "${work}")
  file(WRITE "${stamp}" "${stamp_text}")
endfunction()
