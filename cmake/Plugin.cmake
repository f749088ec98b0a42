# The plug-in: one shared-code library (VUZODOVA2, also linked by the tests and the
# benchmarks) and its VST3 and VST2 wrappers, copied under their shipping names into
# <build>/plugins, where build.sh and the host tests pick them up.

include(cmake/VstSdkFromFst.cmake)
mbfx_make_vst2_sdk_from_fst("${CMAKE_BINARY_DIR}/vst2sdk")
juce_set_vst2_sdk_path("${CMAKE_BINARY_DIR}/vst2sdk")

juce_add_plugin(VUZODOVA2
  PRODUCT_NAME "VU-ZODOVA2_deza"
  COMPANY_NAME "VI-Razarov"
  VERSION ${PROJECT_VERSION}
  PLUGIN_MANUFACTURER_CODE ZUva
  PLUGIN_CODE Re38
  FORMATS VST3 VST
  IS_SYNTH FALSE
  NEEDS_MIDI_INPUT FALSE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  COPY_PLUGIN_AFTER_BUILD FALSE
  VST3_CATEGORIES Fx
  VST2_CATEGORY kPlugCategEffect)

file(GLOB_RECURSE MBFX_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/source/*.cpp")
# The Windows file access and the library pin include the system's header, whose macros (min,
# max, DELETE) would break any file after it in its room's unity file: each comes last in its
# room, so none follows.
set(MBFX_WINDOWS_HEADER_SOURCES
  "${CMAKE_SOURCE_DIR}/source/shell/SettingsFileAccessWindows.cpp"
  "${CMAKE_SOURCE_DIR}/source/gui/toolkit/LibraryPin.cpp")
list(REMOVE_ITEM MBFX_SOURCES ${MBFX_WINDOWS_HEADER_SOURCES})
list(APPEND MBFX_SOURCES ${MBFX_WINDOWS_HEADER_SOURCES})
target_sources(VUZODOVA2 PRIVATE ${MBFX_SOURCES})
target_include_directories(VUZODOVA2 PUBLIC "${CMAKE_SOURCE_DIR}/source")

target_link_libraries(VUZODOVA2
  PRIVATE
    juce::juce_audio_processors
    juce::juce_dsp
    juce::juce_gui_extra
  PUBLIC
    mbfx_compile_settings)

# Most of our sources start from the framework's DSP module: parsed once for all of them. (The
# larger GUI and plug-in modules in the same header would cost more per file than they save.)
target_precompile_headers(VUZODOVA2 PRIVATE <juce_dsp/juce_dsp.h>)
mbfx_compile_framework_sources_alone(VUZODOVA2)
# Loading that header costs more than compiling most of our files: one translation unit per room
# (source/<room>) loads it once per room, and a name clash can only arise inside a room. So a
# node keeps its tuning constants in its class, not in a file-local namespace where the next
# node of the room would meet them.
set_target_properties(VUZODOVA2 PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
foreach(source IN LISTS MBFX_SOURCES)
  file(RELATIVE_PATH room "${CMAKE_SOURCE_DIR}/source" "${source}")
  get_filename_component(room "${room}" DIRECTORY)
  string(MAKE_C_IDENTIFIER "source_${room}" group)
  set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${group}")
endforeach()

include(cmake/EmbeddedFonts.cmake)


set(MBFX_PLUGIN_DIR "${CMAKE_BINARY_DIR}/plugins")
add_custom_command(TARGET VUZODOVA2_VST POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${MBFX_PLUGIN_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:VUZODOVA2_VST>" "${MBFX_PLUGIN_DIR}/VU-ZODOVA2_deza${CMAKE_SHARED_MODULE_SUFFIX}")
add_custom_command(TARGET VUZODOVA2_VST3 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${MBFX_PLUGIN_DIR}/VU-ZODOVA2_deza.vst3"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "$<TARGET_FILE_DIR:VUZODOVA2_VST3>/../.."
          "${MBFX_PLUGIN_DIR}/VU-ZODOVA2_deza.vst3")

# The VST3 wrapper reads the host's whole state into memory before the plug-in sees it; past this
# many bytes it stops and loads nothing (cmake/juce/patches/vst3-state-bounds.patch). The largest
# state the plug-in takes is its chunk (PluginProcessor::maxChunkTextBytes of text, 9 bytes of
# framing) and the wrapper's trailer of a few dozen bytes: 64 KB are left to spare. (The VST2
# wrapper hands over the host's own memory, which setStateInformation bounds alone.)
target_compile_definitions(VUZODOVA2_VST3 PRIVATE JUCE_VST3_MAX_STATE_BYTES=327680)

# Compiles a target of ours against the shared code, with its definitions and include paths.
function(mbfx_use_shared_code target)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:VUZODOVA2,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:VUZODOVA2,COMPILE_DEFINITIONS>)
  target_link_libraries(${target} PRIVATE VUZODOVA2)
endfunction()

# A Windows cross build: the shipped files stripped, and the Windows test host on request.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  include(cmake/windows/WindowsTargets.cmake)
endif()
