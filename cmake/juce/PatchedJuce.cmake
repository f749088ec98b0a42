# The framework every build compiles: a private copy of Debian's JUCE 7.0.5 modules in the build
# folder, with the fixes below, and a package config of the project's own that find_package(JUCE)
# reads through JUCE_DIR. Debian's CMake support and its native juceaide are used as they are.
# The copy is made once per change of this recipe (this file, the patches, the config template,
# PatchedTree.cmake) or of the installed modules; a stamp file records which.
#
# The fixes, all on every platform (those for Windows-only sources are simply not compiled
# elsewhere). Each diff in patches/ applies with no fuzz, so another JUCE version stops the
# configuration instead of being patched blindly. The patches of the VST3 wrapper's run loop and
# threads begin with a note: what each mends and how, whether a later framework release does, and
# the test that shows it.
# - patches/vst3-state-trailer-size.patch (juce_VST3_Wrapper.cpp): the VST3 wrapper takes the
#   size in front of the "JUCEPrivateData" marker at the end of a state on trust; a size larger
#   than the state made it read far outside the host's data (a crash in ValueTree::readFromData)
#   and a 23-byte state with the marker read out of bounds. A state whose size does not fit is
#   damaged: nothing of it is loaded.
# - patches/vst3-run-loop-erase-one.patch (juce_VST3_Wrapper.cpp): every open editor enters the
#   host's run loop in a multiset, and closing one erased every entry of that loop, so with two
#   editors on one host loop the other editor lost its events (no repaint, no timers). Closing an
#   editor erases its own entry only.
# - patches/vst3-message-thread-back.patch (juce_VST3_Wrapper.cpp): on Linux the host thread that
#   serves the wrapper's descriptors becomes JUCE's message thread, and JUCE's own message thread
#   came back only when the last view object was destroyed. A host that creates views when it
#   loads the plug-in (Carla) keeps view objects with no view attached, and one that serves its
#   run loop from a second thread (Carla's engine thread) leaves that thread as the message
#   thread after the editor closes: nothing dispatched messages any more, and the next
#   MessageManagerLock (releasing a view) waited for ever. When the last attached view leaves,
#   JUCE's message thread takes the messages back, and a host thread serving a descriptor with
#   no view attached no longer takes them from it; and a host thread that removes or releases a
#   view or a controller while another host thread has the messages (Carla hides an editor
#   without detaching it and stops serving its loop) takes them over first, as serving a
#   descriptor does, instead of waiting for a thread that no longer serves them.
# - patches/vst3-run-loop-released-views.patch (juce_VST3_Wrapper.cpp): a host may release a view
#   it never detached (Carla, when it removes the plug-in): its run loop stayed in the handler's
#   list after the host had freed it, and the handler unregistered from that freed loop later (a
#   crash in ~EventHandler when the last view went). A view that goes while attached leaves its
#   loop first, and one attached again without being removed keeps a single place. The handler's
#   registrations with the host's loop change only when the loop it uses changes (they were taken
#   out and put back whenever any view came or went, under a loop thread of the host's serving).
# - patches/vst3-host-threads.patch (juce_VST3_Wrapper.cpp): a host may serve its run loop from
#   two threads at once, and from another thread than the one that calls the views (Carla serves
#   it from its engine thread, and from its main thread at times, which attaches, sizes and
#   releases the views). Each descriptor call made the calling thread JUCE's message thread, so
#   two threads ran timers, paints and the release of an editor at the same time (thousands of
#   message-thread assertions; a crash painting one editor while another was released).
#   Whichever thread serves still takes the messages, but one at a time: a recursive lock is held
#   while a thread dispatches, and by a host thread for the length of a view call, a state set,
#   or a view, controller or instance going (it takes the messages over first). A serving thread
#   that finds the lock taken waits 10 ms at most, then leaves the descriptor for a later turn (no
#   spinning loop, no wait for a thread that waits for it), and gives up at once when the thread
#   with the lock is about to change the handler's registrations, which waits for that (the host
#   may free the entry the waiting call came from). A parameter set from any thread never
#   waits for the lock: the editor hears of it at once on the message thread when the lock is
#   free, else soon after (on the thread the framework takes for the message thread while another
#   host thread has just taken the lock, it yields until that thread has the messages). JUCE's
#   own message thread never takes the lock. docs/threads.md gives the lock order.
# - patches/vst3-x-queued-events.patch (juce_VST3_Wrapper.cpp): X events that a call's round
#   trips moved into Xlib's queue no longer show on the connection's descriptor (a window shown
#   again stayed unpainted): a thread handling events takes them when it ends, a host call that
#   ends outside event handling hands them to the message thread, and none is handled inside
#   another event (a fast corner drag nested its size requests inside the host's onSize, and Carla
#   ended with a window smaller than the editor).
# - patches/vst3-event-handler-lifetime.patch (juce_VST3_Wrapper.cpp): the event handler the views
#   register with the host's run loop went with the last view, whatever its reference count: a
#   host holding counted references (a loop thread for each turn) called it after it was freed.
#   It lives until the host's last release; once the last view has gone it does nothing.
# - patches/vst3-resize-view-taken.patch (juce_VST3_Wrapper.cpp): a size request that the host
#   takes without an onSize (it sizes the view's window itself and tells the view later, as Carla
#   does) left the editor's window at an older size, and a later host size equal to that older one
#   never reached the editor: the editor's window component takes the size the host accepted.
# - patches/vst3-content-scale-whole-pixels.patch (juce_VST3_Wrapper.cpp): under a content scale
#   that is not whole (1.5), a size the host set (checkSizeConstraint, then onSize) gave an editor
#   one pixel wider and higher than the host's window, cut off at its edges, and getSize reported
#   another size than the host set. checkSizeConstraint answers the size the editor will take in
#   whole pixels of its own, and the editor takes the largest such size its window holds.
# - patches/vst3-host-size-overtaken.patch (juce_VST3_Wrapper.cpp): a host that sets a size
#   (onSize) from one thread while another of its threads handles the editor's events (Carla: an
#   older size from its UI thread in the middle of a corner drag) had that call wait for the
#   editor's work, and the size came late, after the drag's last accepted request: the editor's
#   window went back to it. A size request accepted while onSize waits makes the host's size
#   older than the editor's, and onSize leaves it.
# - patches/xml-parser-bounds.patch (juce_XmlDocument.cpp): the parser recurses once per level of
#   nesting with no bound, so nesting that no pre-scan of the text can see (closing tags inside
#   comments, CDATA, attribute values or entities) overflowed the stack; past 128 levels the
#   document is refused. A fatal error now stays fatal for the rest of the parse, so a refused
#   document never comes back in part. A hex character reference running to the end of the
#   text ("&#x12") stepped past the terminating null and read beyond the text. And a processing
#   instruction before text inside an element ("<a><?p ?>x</a>") sent the parser back and forth
#   over it for ever: text now skips it as the white-space skip does. An attribute value was
#   appended to piece by piece, each entity reference reallocating the whole value to its exact
#   size: a value of many references ("&a;" 349,000 times in 1 MB) took time with the square of
#   its length. It is gathered in a stream that grows geometrically, to the same text.
# - patches/valuetree-stream-bounds.patch (juce_ValueTree.cpp): the binary ValueTree reader (the
#   VST3 wrapper reads the private part of every state with it) recursed without bound, reserved
#   room for as many children as the data claimed (gigabytes for a 20-byte input) and looped over
#   a claimed count of properties past the end of the data; and each of 80,000 distinct names
#   went into the global name pool and the tree's property set, each searched before it grows:
#   time with the square of the count. Nesting, the number of names in one read and the counts
#   (by the bytes left) are bounded; data beyond a bound, that ends before the tree does, or
#   holds a value its reader refuses gives no tree at all, so nothing of it is loaded.
# - patches/var-stream-bounds.patch (juce_Variant.cpp): the binary reader of the values in such a
#   tree took an array's element count and a binary value's size on trust (2^31-1 elements
#   claimed in 64 bytes grew memory without bound) and recursed once per level of array nesting
#   (60,000 levels overflowed the stack). Counts and sizes must fit in the bytes left and nesting
#   is bounded as the tree's is; a value out of bounds makes the reader skip the rest of the data,
#   so the tree around it sees its data end early and is refused whole.
# - patches/vst3-state-bounds.patch (juce_VST3_Wrapper.cpp): the wrapper read a state of any size
#   from the host into memory before looking at it (a sized stream up to 100 MB, an unsized one
#   without bound), where the VST2 wrapper only sees the host's own memory. With
#   JUCE_VST3_MAX_STATE_BYTES defined (the plug-in defines it, cmake/Plugin.cmake) reading stops
#   past that many bytes and nothing of the state is loaded. And private data that does not read
#   (it is damaged) set the bypass to off: it is ignored, as private data that is absent is.
# - patches/vst3-refused-state-bypass.patch (juce_VST3_Wrapper.cpp, juce_VST3ClientExtensions.h):
#   the VST3 wrapper applied the bypass of a state's trailer whatever the processor made of its
#   own data, so a state the plug-in refuses (damaged, too long, empty) still switched the
#   bypass, and setState answered kResultOk for it: the host took a restore that loaded nothing
#   for a success. A processor may now tell, through VST3ClientExtensions, whether it took its
#   data (the plug-in does); the wrapper applies the bypass after that data and only then, and
#   setState answers kResultFalse for a state refused and kResultOk for one taken.
# - patches/x11-atoms-created.patch (juce_linux_XWindowSystem.cpp): the X window system looked up
#   the window-manager atoms (WM_PROTOCOLS, WM_TAKE_FOCUS, WM_DELETE_WINDOW, _NET_WM_PING,
#   WM_CHANGE_STATE, WM_STATE, _NET_WM_WINDOW_TYPE, _NET_WM_STATE, _NET_WM_STATE_HIDDEN) only if
#   they already existed, once, when it opened the display; on an X server with no window manager
#   and no other client they do not, and the first window set WM_PROTOCOLS with atom 0: an X
#   error whose default handler ends the host. They are created, as a window manager would; on a
#   display that has one nothing changes. (Fixed here rather than in the editor so that the
#   table is whole before any window of the framework, in either plug-in format, is created.)
# - patches/vst3-input-mapping-reference.patch (juce_VST3Common.h): the VST3 wrapper's process
#   call copied each input bus's channel mapping (with its vector of channel indices) to read
#   it, an allocation and a free per active input bus in every block on the audio thread. It
#   reads the mapping in place.
# - patches/linux-message-queue-room.patch (juce_linux_Messaging.cpp): the message queue's
#   array gave its storage back whenever it drained, so the next post allocated it again, on the
#   posting thread. Parameter changes a host delivers on the audio thread reach the editor's
#   attachments through AsyncUpdater posts: with the editor open, the audio thread allocated
#   several times a block. The queue keeps room for 1024 waiting messages.
# - patches/x11-query-tree-gone-window.patch (juce_linux_XWindowSystem.cpp): to tell whether a
#   window has the focus, the X window system walks up from the focus window with XQueryTree;
#   when that window has just been destroyed X answers BadWindow, and in a plug-in, where the
#   framework installs no X error handler, the host's default handler ends the host. A scoped
#   trap (the one rule for X errors of both X11 patches) keeps the errors of the framework's own
#   display while it lives, and hands those of any other display to the handler that was there.
# - patches/vst2-editor-hidden-or-closed.patch (juce_VST_Wrapper.cpp): on Linux a VST2 editor's
#   message loop ran only in the host's idle calls, and a host that hides the editor without
#   closing it stops them (Carla): the editor's menus and dialogs froze on screen until it was
#   shown again. Once the host has made no idle call for 250 ms, and no call of the host's that
#   began on the thread driving the loop is under way, JUCE's message thread serves the messages
#   until the host's next call takes them back. A host closing the editor while a menu or dialog
#   was up left the editor alive, to be deleted by a later idle call that never came: it is
#   deleted at once, with its popups. An idle call also takes the X events that a round trip
#   moved into Xlib's queue, out of the descriptor's sight (an editor shown again stayed
#   unpainted).
# - patches/vst2-host-calls-held-back.patch (juce_VST_Wrapper.cpp): while JUCE's message thread
#   serves in the host's place it makes no call into the host (a busy host whose answer needed
#   its own thread, waiting to take the messages back, hung with it in a corner drag): the
#   editor's size request and the automation, gesture and update calls are kept and made from
#   the host's thread once it has the messages again.
# - patches/x11-focus-in-keeps-clicked-control.patch (juce_linux_XWindowSystem.cpp): a window
#   that got the X keyboard focus back gave it to the control that had it when the window lost
#   it, also where a click had focused another control meanwhile (the click handled before the
#   late FocusIn event, as a VST2 editor in Carla under a window manager hears of both in one
#   idle call): Tab, Return and the arrow keys went to that other control. A control of the
#   window that holds the focus keeps it.
# - patches/async-updater-queued-once.patch (juce_AsyncUpdater.cpp): an update cancelled while
#   its message waited in the queue (a control that takes a parameter's value at once on the
#   message thread cancels its pending update) was posted again with the next trigger, so a host
#   setting parameters from one thread while its UI thread set them too filled the queue with
#   thousands of copies of one message, nearly all delivering nothing: every posting thread (the
#   audio thread too) allocated as the queue outgrew its room, and every turn of a host's loop
#   handled them all. A trigger while the message waits posts nothing; that message delivers it.
# - patches/linux-message-queue-turns.patch (juce_linux_Messaging.cpp): a call of the message
#   queue's descriptor handled messages until the queue was empty, those posted meanwhile too,
#   so a host thread setting parameters without pause kept a VST3 host's loop thread inside one
#   onFDIsSet for up to 50 s, and the host's view calls and state sets waiting for it. A call
#   handles the messages that were waiting when it began and leaves the descriptor readable for
#   the rest. (A VST2 host's idle call still dispatches until nothing is pending.)
# - patches/vst3-run-loop-turns.patch (juce_VST3_Wrapper.cpp): a host thread waiting for the
#   editor-work lock (a view call, a state set) lost it to a loop thread turning without pause,
#   which took it back before the waiting thread woke, and to another host thread making calls
#   back to back (the lock hands over to no one in particular). Host calls now have it in the
#   order they came (a ticket each; the first in line waits for the holder), and a loop call or a
#   parameter set takes it only while no host call waits. A loop call that finds it taken waits
#   on a condition variable that each release wakes, 10 ms by the clock at most (ten 1 ms sleeps
#   had lasted 514 ms on a busy machine). And a loop call is counted before it tries the lock (it
#   was counted only after a failed try, so a thread changing the registrations could miss it,
#   unregister, and leave it waiting inside a call whose entry the host may have freed).
# - patches/thread-stop-never-kills.patch (juce_Thread.cpp): Thread::stopThread killed a thread
#   that had not ended within its limit (pthread_cancel on Linux); the forced unwind meets the
#   catch (...) around run() and glibc aborts the process, taking the host with it. A late thread
#   is asked to exit and waited for until it has ended; stopThread then returns false. (Left
#   running, it would use what its caller frees next: the framework's classes stop their threads
#   in their destructors.)
# - patches/x11-embedded-window-not-minimised.patch (juce_linux_Windowing.cpp): isMinimised asked
#   the X server (a round trip) on every call, and isShowing, which every setBounds and child
#   removal of a shown component calls, asks it: an editor's layout made hundreds of round trips
#   per host call, seconds on a busy machine. A window inside another's is never minimised (only
#   a window manager does that, to top-level windows) and answers at once.
# - patches/x11-focus-request-window-gone.patch (juce_linux_XWindowSystem.cpp): a focus request
#   went out unsynced after a check that the window was viewable; a host unmapping the editor's
#   window in between (BadMatch) or destroying it before (BadWindow) made the host's X error
#   handler (Xlib's ends the process) see the error. Check and request run under the trap of
#   x11-query-tree-gone-window.patch, the request synced; grabFocus reports failure.
# - patches/vst3-factory-host-context-not-kept.patch (juce_VST3_Wrapper.cpp): the factory kept a
#   reference to the host's application object until it went; a host that frees that object with
#   one of its instances (Carla gives each its own, set on the shared factory) had it released on
#   freed memory, a crash. The factory keeps none; instances get the context in initialize.
# - patches/xml-parser-unclosed-start-tag.patch (juce_XmlDocument.cpp): a text that ended inside
#   an element's start tag (between attributes, after "name=" or "name=\"") parsed as that element
#   with the attributes before the end, so a state cut short loaded with every later value 0. A
#   start tag that does not close is an error.
# - patches/vst3-oversized-block-pieces.patch (juce_VST3_Wrapper.cpp, juce_VST3Common.h): a host
#   sending a block longer than the maxSamplesPerBlock it set up had the wrapper write past its
#   scratch buffers (a heap corruption: the host aborted or crashed). Such a block is processed
#   in pieces of the prepared size, each with its parameter changes, MIDI events and transport
#   position, as the same audio in blocks of that size would be; nothing is allocated.
# - patches/linux-message-thread-queued-x-events.patch (juce_LinuxMessageThread.h): the
#   framework's own message thread dispatched only what the descriptors showed, so X events that
#   a round trip had moved into Xlib's queue waited for other X traffic (a VST2 editor it served
#   for a late host left a drag unanswered). It takes them before it waits.
# - patches/vst3-host-size-checked-overtaken.patch (juce_VST3_Wrapper.cpp): a host sets a size
#   with checkSizeConstraint and then onSize, and both wait for the editor's work; Carla checked
#   an older size from its UI thread while its engine thread handled a corner drag, and the
#   onSize after the check, which counted the accepted size requests only from its own start,
#   gave the editor that size after the drag's last request (the editor's window snapped back
#   and Carla's followed). An onSize with the size its thread just checked counts the requests
#   from the check's start: one accepted since makes the host's size older, and it is left.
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
