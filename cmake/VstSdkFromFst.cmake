# JUCE's VST2 wrapper includes <pluginterfaces/vst2.x/aeffect(x).h>. The fst headers provide
# that interface with two gaps that a private copy closes, leaving the system headers untouched:
# - VstSpeakerArrangement::speakers[] is a flexible array, while the wrapper relies on eight
#   entries;
# - the pin flags kVstPinIsActive, kVstPinIsStereo and kVstPinUseSpeaker are all 0, so every pin
#   would reach a host as an inactive mono pin; they get their VST 2.4 values 1, 2 and 4.
function(mbfx_fst_replace text_var from to what)
  string(REPLACE "${from}" "${to}" fixed "${${text_var}}")
  if(fixed STREQUAL "${${text_var}}")
    message(FATAL_ERROR "fst.h: could not ${what}; unknown fst version")
  endif()
  set(${text_var} "${fixed}" PARENT_SCOPE)
endfunction()

function(mbfx_make_vst2_sdk_from_fst out_dir)
  find_path(FST_INCLUDE_DIR fst.h PATHS /usr/include/pluginterfaces/fst REQUIRED NO_DEFAULT_PATH)
  set(dst "${out_dir}/pluginterfaces/vst2.x")
  file(MAKE_DIRECTORY "${dst}")
  file(READ "${FST_INCLUDE_DIR}/fst.h" fst_text)
  mbfx_fst_replace(fst_text "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];"
                 "size VstSpeakerArrangement::speakers")
  mbfx_fst_replace(fst_text "FST_FLAG_UNKNOWN(PinIsActive)," "FST_FLAG(PinIsActive, 0),"
                 "set kVstPinIsActive")
  mbfx_fst_replace(fst_text "FST_FLAG_UNKNOWN(PinIsStereo)," "FST_FLAG(PinIsStereo, 1),"
                 "set kVstPinIsStereo")
  mbfx_fst_replace(fst_text "FST_FLAG_UNKNOWN(PinUseSpeaker)," "FST_FLAG(PinUseSpeaker, 2),"
                 "set kVstPinUseSpeaker")
  file(WRITE "${dst}/fst.h.tmp" "${fst_text}")
  configure_file("${dst}/fst.h.tmp" "${dst}/fst.h" COPYONLY)
  file(REMOVE "${dst}/fst.h.tmp")
  foreach(h aeffect.h aeffectx.h)
    configure_file("${FST_INCLUDE_DIR}/${h}" "${dst}/${h}" COPYONLY)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${FST_INCLUDE_DIR}/fst.h")
endfunction()
