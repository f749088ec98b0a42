# The framework every build compiles: a private copy of Debian's JUCE 7.0.5 modules in the build
# folder, with the fixes below, and a package config of the project's own that find_package(JUCE)
# reads through JUCE_DIR. Debian's CMake support and its native juceaide are used as they are.
# The copy is made once per change of this recipe (this file, the patches, the config template,
# PatchedTree.cmake) or of the installed modules; a stamp file records which.
#
# The fixes, all on every platform (those for Windows-only sources are simply not compiled
# elsewhere), in the order they apply. Each diff in patches/ applies with no fuzz, so another JUCE
# version stops the configuration instead of being patched blindly, and begins with a header: what
# it mends, how, and the test that shows it. Whether a later framework release mends any of these
# was not checked (no framework sources were fetched).
# - patches/vst3-state-trailer-size.patch (juce_VST3_Wrapper.cpp): VST3 states: a trailer whose
#   size does not fit the state is damaged.
# - patches/vst3-run-loop-erase-one.patch (juce_VST3_Wrapper.cpp): VST3 on Linux: closing one
#   editor leaves the others on the same host loop served.
# - patches/vst3-message-thread-back.patch (juce_VST3_Wrapper.cpp): VST3 on Linux: the
#   framework's message thread takes the messages back when the last view leaves.
# - patches/vst3-run-loop-released-views.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on
#   Linux: views a host releases while they are attached leave its run loop.
# - patches/vst3-host-threads.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on Linux: one host
#   thread at a time does the editor's work.
# - patches/vst3-x-queued-events.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on Linux: X
#   events that Xlib has queued are taken, and never inside another.
# - patches/vst3-event-handler-lifetime.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on
#   Linux: the run loop's event handler lives until the host's last release.
# - patches/vst3-resize-view-taken.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on Linux: a
#   size the host took reaches the editor's window component.
# - patches/vst3-state-bounds.patch (juce_VST3_Wrapper.cpp): VST3 states: bounded in size, and
#   damaged private data ignored.
# - patches/vst3-refused-state-bypass.patch (juce_VST3_Wrapper.cpp,
#   juce_VST3ClientExtensions.h): The VST3 wrapper: a state the processor refuses changes
#   nothing and setState says so.
# - patches/xml-parser-bounds.patch (juce_XmlDocument.cpp): The XML parser: bounded nesting,
#   fatal errors that stay fatal, and linear time for entities.
# - patches/valuetree-stream-bounds.patch (juce_ValueTree.cpp): The binary ValueTree reader:
#   bounded nesting, names and counts; damaged data gives no tree.
# - patches/var-stream-bounds.patch (juce_Variant.cpp): The binary var reader: counts and sizes
#   must fit the bytes left, and nesting is bounded.
# - patches/x11-atoms-created.patch (juce_linux_XWindowSystem.cpp): Linux: the window-manager
#   atoms exist before the first window uses them.
# - patches/x11-query-tree-gone-window.patch (juce_linux_XWindowSystem.cpp): Linux: an X request
#   about a window that its owner has just destroyed or unmapped fails quietly.
# - patches/vst3-input-mapping-reference.patch (juce_VST3Common.h): VST3 process call: no
#   allocation for the input buses' channel mappings.
# - patches/linux-message-queue-room.patch (juce_linux_Messaging.cpp): Linux message queue:
#   posting a message allocates nothing while fewer than 1,024 wait.
# - patches/vst2-editor-hidden-or-closed.patch (juce_VST_Wrapper.cpp): VST2 on Linux: the editor
#   of a host that hides it, closes it or makes its idle calls late.
# - patches/vst2-host-calls-held-back.patch (juce_VST_Wrapper.cpp): VST2 on Linux: the
#   framework's thread, serving in the host's place, makes no call into the host.
# - patches/vst3-content-scale-whole-pixels.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper:
#   under a fractional content scale the editor fits the size the host sets.
# - patches/x11-focus-in-keeps-clicked-control.patch (juce_linux_XWindowSystem.cpp): Linux: a
#   window that gets the keyboard focus back keeps the control a click has just focused.
# - patches/vst3-host-size-overtaken.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on Linux: a
#   size the host set never comes back late over a newer one.
# - patches/async-updater-queued-once.patch (juce_AsyncUpdater.cpp): The framework's
#   AsyncUpdater: an update's message waits in the queue once, however often the update is
#   cancelled and triggered again before it is dispatched.
# - patches/linux-message-queue-turns.patch (juce_linux_Messaging.cpp): The framework's message
#   queue on Linux: one call of its descriptor's callback handles the messages that were waiting
#   when it began.
# - patches/vst3-run-loop-turns.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on Linux: host
#   calls have the editor's work in the order they came, before a loop thread takes it again; a
#   loop call waits for it by the clock, counted before it tries.
# - patches/thread-stop-never-kills.patch (juce_Thread.cpp): The framework's Thread::stopThread:
#   a thread that overruns its limit is waited for, never killed.
# - patches/x11-embedded-window-not-minimised.patch (juce_linux_Windowing.cpp): Linux: a window
#   inside another program's window answers "not minimised" without asking X.
# - patches/x11-focus-request-window-gone.patch (juce_linux_XWindowSystem.cpp): Linux: a focus
#   request on a window that another program has just unmapped or destroyed fails quietly
#   instead of ending the host.
# - patches/vst3-factory-host-context-not-kept.patch (juce_VST3_Wrapper.cpp): VST3: the plug-in
#   factory keeps no reference to the host's context.
# - patches/xml-parser-unclosed-start-tag.patch (juce_XmlDocument.cpp): The framework's XML
#   parser: an element whose start tag does not close is refused.
# - patches/vst3-oversized-block-pieces.patch (juce_VST3_Wrapper.cpp, juce_VST3Common.h): VST3:
#   a block longer than the prepared size is taken in pieces of that size.
# - patches/linux-message-thread-queued-x-events.patch (juce_LinuxMessageThread.h,
#   juce_linux_EventLoopInternal.h): Linux: the framework's own message thread takes the X
#   events waiting in Xlib's queue.
# - patches/vst3-host-size-checked-overtaken.patch (juce_VST3_Wrapper.cpp): The VST3 wrapper on
#   Linux: a size the host checked before a newer request never comes back late.
# - juce_win32_ComSmartPtr.h (text swap below): for 32-bit MinGW the header replaces __uuidof by
#   a template of its own, whose specialisations clash with the interface IDs the modules declare
#   for MinGW (__CRT_UUID_DECL) and do not compile; 32-bit uses MinGW's __uuidof, as 64-bit does.
# - juce_win32_Windowing.cpp (text swap below): without a DXGI factory (no Direct3D driver, as
#   under Wine without a GPU) the display code would call through a null pointer when an editor
#   opens; with none it lists no adapters, as on a machine without monitors.
# Debian's version file refuses 32-bit builds (it compares pointer sizes with its own 64-bit
# build); the one written here accepts both, as the modules are sources.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/../PatchedTree.cmake")

# mbfx_make_patched_juce(<out_dir> [IMAGE_PREFIX <prefix>])
# Makes the copy in out_dir (modules/ and cmake/). IMAGE_PREFIX (the Windows cross build) holds
# the cross-built libpng and libjpeg (include/, lib/) that the modules link there.
function(mbfx_make_patched_juce out_dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "IMAGE_PREFIX" "")
  find_path(MBFX_JUCE_MODULES_DIR juce_core/juce_core.h PATHS /usr/share/juce/modules
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(GLOB debian_cmake_dirs /usr/lib/*/cmake/JUCE-7.0.5)
  list(LENGTH debian_cmake_dirs found)
  if(found EQUAL 0)
    message(FATAL_ERROR "Debian's JUCE 7.0.5 CMake files not found (package juce-modules-source and libjuce-dev?)")
  endif()
  list(GET debian_cmake_dirs 0 debian_cmake_dir)
  if(NOT EXISTS "${debian_cmake_dir}/JUCEUtils.cmake")
    message(FATAL_ERROR "Debian's JUCE 7.0.5 CMake files not found in ${debian_cmake_dir}")
  endif()
  get_filename_component(debian_lib_dir "${debian_cmake_dir}/../.." ABSOLUTE)

  set(here "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(patches
    "${here}/patches/vst3-state-trailer-size.patch"
    "${here}/patches/vst3-run-loop-erase-one.patch"
    "${here}/patches/vst3-message-thread-back.patch"
    "${here}/patches/vst3-run-loop-released-views.patch"
    "${here}/patches/vst3-host-threads.patch"
    "${here}/patches/vst3-x-queued-events.patch"
    "${here}/patches/vst3-event-handler-lifetime.patch"
    "${here}/patches/vst3-resize-view-taken.patch"
    "${here}/patches/vst3-state-bounds.patch"
    "${here}/patches/vst3-refused-state-bypass.patch"
    "${here}/patches/xml-parser-bounds.patch"
    "${here}/patches/valuetree-stream-bounds.patch"
    "${here}/patches/var-stream-bounds.patch"
    "${here}/patches/x11-atoms-created.patch"
    "${here}/patches/x11-query-tree-gone-window.patch"
    "${here}/patches/vst3-input-mapping-reference.patch"
    "${here}/patches/linux-message-queue-room.patch"
    "${here}/patches/vst2-editor-hidden-or-closed.patch"
    "${here}/patches/vst2-host-calls-held-back.patch"
    "${here}/patches/vst3-content-scale-whole-pixels.patch"
    "${here}/patches/x11-focus-in-keeps-clicked-control.patch"
    "${here}/patches/vst3-host-size-overtaken.patch"
    "${here}/patches/async-updater-queued-once.patch"
    "${here}/patches/linux-message-queue-turns.patch"
    "${here}/patches/vst3-run-loop-turns.patch"
    "${here}/patches/thread-stop-never-kills.patch"
    "${here}/patches/x11-embedded-window-not-minimised.patch"
    "${here}/patches/x11-focus-request-window-gone.patch"
    "${here}/patches/vst3-factory-host-context-not-kept.patch"
    "${here}/patches/xml-parser-unclosed-start-tag.patch"
    "${here}/patches/vst3-oversized-block-pieces.patch"
    "${here}/patches/linux-message-thread-queued-x-events.patch"
    "${here}/patches/vst3-host-size-checked-overtaken.patch")

  set(stamp_text "")
  foreach(recipe IN ITEMS "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" "${here}/../PatchedTree.cmake"
                          "${here}/JUCEConfig.cmake.in" ${patches})
    file(SHA256 "${recipe}" h)
    string(APPEND stamp_text "${h} ")
  endforeach()
  file(TIMESTAMP "${MBFX_JUCE_MODULES_DIR}/juce_core/juce_core.h" modules_time UTC)
  string(APPEND stamp_text "${modules_time} ${arg_IMAGE_PREFIX}")
  set(stamp "${out_dir}/stamp")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old_stamp)
    if(old_stamp STREQUAL stamp_text)
      return()
    endif()
  endif()

  message(STATUS "JUCE: copying and fixing the modules in ${out_dir}")
  file(REMOVE_RECURSE "${out_dir}")
  set(modules "${out_dir}/modules")
  mbfx_patched_tree("${modules}" COPY "${MBFX_JUCE_MODULES_DIR}"
    PATCHES ${patches}
    REPLACE juce_core/native/juce_win32_ComSmartPtr.h
      "#if (JUCE_MINGW && JUCE_32BIT) || (! defined (_MSC_VER) && ! defined (__uuidof))"
      "#if ! defined (_MSC_VER) && ! defined (__uuidof)"
    REPLACE juce_gui_basics/native/juce_win32_Windowing.cpp
      "while (factory->EnumAdapters (i, adapter.resetAndGetPointerAddress()) != DXGI_ERROR_NOT_FOUND)"
      "while (factory != nullptr && factory->EnumAdapters (i, adapter.resetAndGetPointerAddress()) != DXGI_ERROR_NOT_FOUND)")

  set(MBFX_JUCE_CMAKE_DIR "${debian_cmake_dir}")
  set(MBFX_JUCE_MODULES "${modules}")
  set(MBFX_JUCEAIDE "${debian_lib_dir}/juce/juceaide")
  set(MBFX_IMAGE_PREFIX "${arg_IMAGE_PREFIX}")
  configure_file("${here}/JUCEConfig.cmake.in" "${out_dir}/cmake/JUCEConfig.cmake" @ONLY)
  file(WRITE "${out_dir}/cmake/JUCEConfigVersion.cmake"
    "set(PACKAGE_VERSION \"7.0.5\")\n"
    "if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION OR NOT PACKAGE_FIND_VERSION)\n"
    "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "  set(PACKAGE_VERSION_EXACT TRUE)\n"
    "endif()\n")
  file(WRITE "${stamp}" "${stamp_text}")
endfunction()
