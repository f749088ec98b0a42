# JUCE's VST2 wrapper includes <pluginterfaces/vst2.x/aeffect(x).h>. The fst headers provide
# that interface with gaps that a private copy closes, leaving the system headers untouched:
# - VstSpeakerArrangement::speakers[] is a flexible array, while the wrapper relies on eight
#   entries;
# - the pin flags kVstPinIsActive, kVstPinIsStereo and kVstPinUseSpeaker are all 0, so every pin
#   would reach a host as an inactive mono pin; they get their VST 2.4 values 1, 2 and 4;
# - VstTimeInfo ends in fields fst made up and the SMPTE pair after the flags (96 bytes): its
#   last four fields get their VST 2.4 order (88 bytes), as hosts lay the struct out;
# - every name whose number fst has not confirmed is a placeholder (100000 + its line in fst.h,
#   or 0 for a flag), so the plug-in answered a host's bypass on no number any host sends and
#   announced a latency change with one no host knows. The names below get their VST 2.4
#   numbers, and the configuration stops if a source that compiles against the copy uses a
#   name that is still a placeholder.

# Kind (the part of fst's macro name), name and VST 2.4 number of each placeholder numbered. A
# FLAG's number is its bit.
set(MBFX_FST_NUMBERS
  # Effect opcodes: the host calls the plug-in's dispatcher with these.
  EFFECT_OPCODE EditDraw 16
  EFFECT_OPCODE EditMouse 17
  EFFECT_OPCODE EditTop 20
  EFFECT_OPCODE EditSleep 21
  EFFECT_OPCODE ConnectInput 31
  EFFECT_OPCODE ConnectOutput 32
  EFFECT_OPCODE SetBypass 44
  EFFECT_OPCODE GetTailSize 52
  EFFECT_OPCODE Idle 53
  EFFECT_OPCODE KeysRequired 57
  EFFECT_OPCODE BeginSetProgram 67
  EFFECT_OPCODE EndSetProgram 68
  EFFECT_OPCODE GetNumMidiInputChannels 78
  EFFECT_OPCODE GetNumMidiOutputChannels 79
  # Host opcodes: the plug-in calls the host's callback with these.
  HOST_OPCODE Idle 3
  HOST_OPCODE PinConnected 4
  HOST_OPCODE SetTime 9
  HOST_OPCODE GetNumAutomatableParameters 11
  HOST_OPCODE GetParameterQuantization 12
  HOST_OPCODE IOChanged 13
  HOST_OPCODE NeedIdle 14
  HOST_OPCODE GetInputLatency 18
  HOST_OPCODE GetOutputLatency 19
  HOST_OPCODE GetPreviousPlug 20
  HOST_OPCODE GetNextPlug 21
  HOST_OPCODE WillReplaceOrAccumulate 22
  HOST_OPCODE GetAutomationState 24
  HOST_OPCODE OfflineStart 25
  HOST_OPCODE OfflineRead 26
  HOST_OPCODE OfflineWrite 27
  HOST_OPCODE OfflineGetCurrentPass 28
  HOST_OPCODE OfflineGetCurrentMetaPass 29
  HOST_OPCODE SetOutputSampleRate 30
  HOST_OPCODE GetOutputSpeakerArrangement 31
  HOST_OPCODE VendorSpecific 35
  HOST_OPCODE SetIcon 36
  HOST_OPCODE GetLanguage 38
  HOST_OPCODE OpenWindow 39
  HOST_OPCODE CloseWindow 40
  HOST_OPCODE GetDirectory 41
  HOST_OPCODE UpdateDisplay 42
  HOST_OPCODE OpenFileSelector 45
  HOST_OPCODE CloseFileSelector 46
  HOST_OPCODE EditFile 47
  HOST_OPCODE GetChunkFile 48
  HOST_OPCODE GetInputSpeakerArrangement 49
  # Speaker arrangement types (VstSpeakerArrangement::type, VstPinProperties::arrangementType).
  SPEAKER ArrStereoSurround 2
  SPEAKER ArrStereoCenter 3
  SPEAKER ArrStereoSide 4
  SPEAKER ArrStereoCLfe 5
  SPEAKER Arr30Cine 6
  SPEAKER Arr30Music 7
  SPEAKER Arr31Cine 8
  SPEAKER Arr31Music 9
  SPEAKER Arr40Cine 10
  SPEAKER Arr40Music 11
  SPEAKER Arr41Cine 12
  SPEAKER Arr41Music 13
  SPEAKER Arr50 14
  SPEAKER Arr51 15
  SPEAKER Arr60Cine 16
  SPEAKER Arr60Music 17
  SPEAKER Arr61Cine 18
  SPEAKER Arr61Music 19
  SPEAKER Arr70Cine 20
  SPEAKER Arr70Music 21
  SPEAKER Arr71Cine 22
  SPEAKER Arr71Music 23
  SPEAKER Arr80Cine 24
  SPEAKER Arr80Music 25
  SPEAKER Arr81Cine 26
  SPEAKER Arr81Music 27
  # Speaker types (VstSpeakerProperties::type).
  SPEAKER C 3
  SPEAKER Lfe 4
  SPEAKER Ls 5
  SPEAKER Rs 6
  SPEAKER Lc 7
  SPEAKER Rc 8
  SPEAKER S 9
  SPEAKER Sl 10
  SPEAKER Sr 11
  SPEAKER Tm 12
  SPEAKER Tfl 13
  SPEAKER Tfc 14
  SPEAKER Tfr 15
  SPEAKER Trl 16
  SPEAKER Trc 17
  SPEAKER Trr 18
  SPEAKER Lfe2 19
  # SMPTE frame rates (VstTimeInfo::smpteFrameRate).
  CONSTANT Smpte24fps 0
  CONSTANT Smpte25fps 1
  CONSTANT Smpte2997fps 2
  CONSTANT Smpte30fps 3
  CONSTANT Smpte2997dfps 4
  CONSTANT Smpte30dfps 5
  CONSTANT SmpteFilm16mm 6
  CONSTANT SmpteFilm35mm 7
  CONSTANT Smpte239fps 10
  CONSTANT Smpte249fps 11
  CONSTANT Smpte599fps 12
  CONSTANT Smpte60fps 13
  # Time info flags (VstTimeInfo::flags) and the pin flags (VstPinProperties::flags).
  FLAG AutomationWriting 6
  FLAG AutomationReading 7
  FLAG PinIsActive 0
  FLAG PinIsStereo 1
  FLAG PinUseSpeaker 2)

# The prefix that fst's macros of each kind put before the name.
set(MBFX_FST_PREFIX_HOST_OPCODE audioMaster)
set(MBFX_FST_PREFIX_EFFECT_OPCODE eff)
set(MBFX_FST_PREFIX_EFFECT_CATEGORY kPlugCateg)
set(MBFX_FST_PREFIX_SPEAKER kSpeaker)
set(MBFX_FST_PREFIX_CONSTANT kVst)
set(MBFX_FST_PREFIX_FLAG kVst)

function(mbfx_fst_replace text_var from to what)
  string(REPLACE "${from}" "${to}" fixed "${${text_var}}")
  if(fixed STREQUAL "${${text_var}}")
    message(FATAL_ERROR "fst.h: could not ${what}; unknown fst version")
  endif()
  set(${text_var} "${fixed}" PARENT_SCOPE)
endfunction()

# Stops the configuration if a file of `files` names a placeholder left in `fst_text`.
function(mbfx_fst_check_placeholders fst_text files)
  string(REGEX MATCHALL "FST_(HOST_OPCODE|EFFECT_OPCODE|EFFECT_CATEGORY|SPEAKER|CONSTANT|FLAG)_UNKNOWN\\([A-Za-z0-9_]+\\)"
         placeholders "${fst_text}")
  set(left "")
  foreach(placeholder IN LISTS placeholders)
    string(REGEX REPLACE "^FST_([A-Z_]+)_UNKNOWN\\(([A-Za-z0-9_]+)\\)$" "\\1;\\2" kind_name "${placeholder}")
    list(GET kind_name 0 kind)
    list(GET kind_name 1 name)
    list(APPEND left "${MBFX_FST_PREFIX_${kind}}${name}")
  endforeach()

  set(used "")
  foreach(file IN LISTS files)
    file(READ "${file}" text)
    # The identifiers alone, each after a space (no bracket or semicolon left to upset a list),
    # then those of the interface's families.
    string(REGEX REPLACE "[^A-Za-z0-9_]+" " " text " ${text}")
    string(REGEX MATCHALL " (audioMaster|eff|kPlugCateg|kSpeaker|kVst)[A-Za-z0-9_]*" names "${text}")
    foreach(name IN LISTS names)
      string(STRIP "${name}" name)
      if(name IN_LIST left)
        list(APPEND used "${name} (${file})")
      endif()
    endforeach()
  endforeach()
  if(used)
    list(REMOVE_DUPLICATES used)
    list(JOIN used "\n  " used)
    message(FATAL_ERROR "fst.h leaves these VST2 names without their VST 2.4 number (a placeholder), "
                        "and a VST2 source uses them: give each its number in MBFX_FST_NUMBERS "
                        "(cmake/VstSdkFromFst.cmake):\n  ${used}")
  endif()
endfunction()

# The files that compile against the copy: the framework's VST2 wrapper and VST2 hosting code
# (their files named juce_VST..., the VST3 ones aside), and our own files that include it.
function(mbfx_vst2_sources out_var)
  file(GLOB_RECURSE framework LIST_DIRECTORIES false
       "${JUCE_MODULES_DIR}/juce_audio_plugin_client/*" "${JUCE_MODULES_DIR}/juce_audio_processors/*")
  list(FILTER framework INCLUDE REGEX "/juce_VST[^3/][^/]*\\.(h|cpp|mm)$")
  foreach(needed juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp
                 juce_audio_processors/format_types/juce_VSTPluginFormat.cpp)
    if(NOT "${JUCE_MODULES_DIR}/${needed}" IN_LIST framework)
      message(FATAL_ERROR "the framework's ${needed} not found in ${JUCE_MODULES_DIR}")
    endif()
  endforeach()

  file(GLOB_RECURSE ours LIST_DIRECTORIES false "${CMAKE_SOURCE_DIR}/source/*.h" "${CMAKE_SOURCE_DIR}/source/*.cpp"
       "${CMAKE_SOURCE_DIR}/tests/*.h" "${CMAKE_SOURCE_DIR}/tests/*.cpp"
       "${CMAKE_SOURCE_DIR}/bench/*.h" "${CMAKE_SOURCE_DIR}/bench/*.cpp")
  set(including "")
  foreach(file IN LISTS ours)
    file(STRINGS "${file}" lines REGEX "#[ \t]*include[ \t]*[<\"]pluginterfaces/vst2\\.x/" LIMIT_COUNT 1)
    if(lines)
      list(APPEND including "${file}")
    endif()
  endforeach()
  set(${out_var} ${framework} ${including} PARENT_SCOPE)
endfunction()

# mbfx_make_vst2_sdk_from_fst(<out_dir>): the private copy in <out_dir>, checked against every
# file that compiles against it. Needs the framework's modules (JUCE_MODULES_DIR).
function(mbfx_make_vst2_sdk_from_fst out_dir)
  find_path(FST_INCLUDE_DIR fst.h PATHS /usr/include/pluginterfaces/fst REQUIRED NO_DEFAULT_PATH)
  set(dst "${out_dir}/pluginterfaces/vst2.x")
  file(MAKE_DIRECTORY "${dst}")
  file(READ "${FST_INCLUDE_DIR}/fst.h" fst_text)
  mbfx_fst_replace(fst_text "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];"
                 "size VstSpeakerArrangement::speakers")
  # VstTimeInfo's last fields in their VST 2.4 order, 88 bytes in all: fst has two made-up
  # fields where the SMPTE offset and frame rate are and puts those two last, so the wrapper read
  # them 8 bytes past the end of a host's time info, every block, whenever the host set
  # kVstSmpteValid.
  string(FIND "${fst_text}" "int FST_UNKNOWN(currentBar), FST_UNKNOWN(magic);" time_tail_start)
  string(FIND "${fst_text}" "} FST_UNKNOWN(t_fstTimeInfo);" time_tail_end)
  if(time_tail_start EQUAL -1 OR time_tail_end LESS time_tail_start)
    message(FATAL_ERROR "fst.h: could not order VstTimeInfo's fields; unknown fst version")
  endif()
  string(SUBSTRING "${fst_text}" 0 ${time_tail_start} before_tail)
  string(SUBSTRING "${fst_text}" ${time_tail_end} -1 after_tail)
  set(fst_text "${before_tail}int smpteOffset;\n  int smpteFrameRate;\n  int samplesToNextClock;\n  int flags;\n${after_tail}")
  set(numbers ${MBFX_FST_NUMBERS})
  while(numbers)
    list(POP_FRONT numbers kind name number)
    mbfx_fst_replace(fst_text "FST_${kind}_UNKNOWN(${name})" "FST_${kind}(${name}, ${number})"
                     "number ${MBFX_FST_PREFIX_${kind}}${name}")
  endwhile()
  mbfx_vst2_sources(sources)
  mbfx_fst_check_placeholders("${fst_text}" "${sources}")
  file(WRITE "${dst}/fst.h.tmp" "${fst_text}")
  configure_file("${dst}/fst.h.tmp" "${dst}/fst.h" COPYONLY)
  file(REMOVE "${dst}/fst.h.tmp")
  foreach(h aeffect.h aeffectx.h)
    configure_file("${FST_INCLUDE_DIR}/${h}" "${dst}/${h}" COPYONLY)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${FST_INCLUDE_DIR}/fst.h")
endfunction()
