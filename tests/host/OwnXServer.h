#pragma once

#include <string>

// A test that must not meet the windows of the tests running beside it on the shared display
// (one that needs a server no client has used yet, or runs a window manager of its own) runs as
// a child process of this program, on an X server of its own.
namespace host::own_x_server
{
    // The exit status of a child whose display refuses it: another server took the same display
    // at the same moment (ctest runs servers side by side). A new server is started then.
    constexpr int kDisplayRefused = 77;

    // What runChildTests returns when Xvfb is not installed.
    constexpr int kNoServer = -1;

    // Runs the tests of this program that match filter in a child process, on a fresh Xvfb
    // (no window manager; no reset when its last client goes, so a second connection of the
    // child is never refused), with name=value in the child's environment. Returns the child's
    // exit status, or kNoServer; output gets what the child wrote.
    int runChildTests (const std::string& filter, const char* name, const char* value, std::string& output);
}
