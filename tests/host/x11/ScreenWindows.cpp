#include "ScreenWindows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace host
{
    namespace
    {
        // The parent of a process, from /proc; 0 when it is gone.
        long parentOf (long pid)
        {
            std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
            std::string text;
            std::getline (stat, text);
            // The fields after the name, which may hold spaces and parentheses itself.
            const auto nameEnd = text.rfind (')');
            char state = 0;
            long parent = 0;
            if (nameEnd == std::string::npos || std::sscanf (text.c_str() + nameEnd + 1, " %c %ld", &state, &parent) != 2)
                return 0;
            return parent;
        }

        long processOf (xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom)
        {
            auto* reply = xcb_get_property_reply (connection, xcb_get_property (connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            long pid = 0;
            if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length (reply) == 4)
                pid = (long) *static_cast<const std::uint32_t*> (xcb_get_property_value (reply));
            std::free (reply);
            return pid;
        }

        bool isViewable (xcb_connection_t* connection, xcb_window_t window)
        {
            auto* reply = xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, window), nullptr);
            const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free (reply);
            return viewable;
        }
    }

    int numTopLevelWindowsOfThisProcess()
    {
        int screenNumber = 0;
        auto* connection = xcb_connect (nullptr, &screenNumber);
        if (xcb_connection_has_error (connection) != 0)
        {
            xcb_disconnect (connection);
            return 0;
        }
        auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next (&screens);

        const char pidName[] = "_NET_WM_PID";
        auto* atom = xcb_intern_atom_reply (connection, xcb_intern_atom (connection, 1, sizeof (pidName) - 1, pidName), nullptr);
        auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, screens.data->root), nullptr);
        int count = 0;
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE && tree != nullptr)
        {
            const auto* children = xcb_query_tree_children (tree);
            const long self = (long) getpid();
            for (int i = 0; i < xcb_query_tree_children_length (tree); ++i)
            {
                if (! isViewable (connection, children[i]))
                    continue;
                const long pid = processOf (connection, children[i], atom->atom);
                if (pid == self || (pid > 0 && parentOf (pid) == self))
                    ++count;
            }
        }
        std::free (tree);
        std::free (atom);
        xcb_disconnect (connection);
        return count;
    }

    void raiseWindow (unsigned long window)
    {
        auto* connection = xcb_connect (nullptr, nullptr);
        if (xcb_connection_has_error (connection) == 0)
        {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            std::free (xcb_request_check (connection, xcb_configure_window_checked (connection, (xcb_window_t) window, XCB_CONFIG_WINDOW_STACK_MODE, &above)));
        }
        xcb_disconnect (connection);
    }
}
