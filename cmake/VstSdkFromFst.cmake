# JUCE's VST2 wrapper includes <pluginterfaces/vst2.x/aeffect(x).h>. The fst headers provide
# that interface, but declare VstSpeakerArrangement::speakers[] as a flexible array while the
# wrapper relies on eight entries. We build a private copy with the array sized 8, leaving the
# system headers untouched.
function(vo_make_vst2_sdk_from_fst out_dir)
  find_path(FST_INCLUDE_DIR fst.h PATHS /usr/include/pluginterfaces/fst REQUIRED NO_DEFAULT_PATH)
  set(dst "${out_dir}/pluginterfaces/vst2.x")
  file(MAKE_DIRECTORY "${dst}")
  file(READ "${FST_INCLUDE_DIR}/fst.h" fst_text)
  string(REPLACE "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];"
         fst_fixed "${fst_text}")
  if(fst_fixed STREQUAL fst_text)
    message(FATAL_ERROR "fst.h: could not size VstSpeakerArrangement::speakers; unknown fst version")
  endif()
  file(WRITE "${dst}/fst.h.tmp" "${fst_fixed}")
  configure_file("${dst}/fst.h.tmp" "${dst}/fst.h" COPYONLY)
  file(REMOVE "${dst}/fst.h.tmp")
  foreach(h aeffect.h aeffectx.h)
    configure_file("${FST_INCLUDE_DIR}/${h}" "${dst}/${h}" COPYONLY)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${FST_INCLUDE_DIR}/fst.h")
endfunction()
