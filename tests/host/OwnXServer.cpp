/*
 * Runs this program's own tests that match a filter as a child process on a private Xvfb server,
 * and collects the child's combined output and exit status. startServer forks Xvfb and learns its
 * display number through a pipe passed with -displayfd. runChild re-executes the running binary
 * with DISPLAY and one extra variable set, its stdout and stderr joined into one pipe.
 * runChildTests pairs the two and stops each server after its child has ended.
 */
#include "OwnXServer.h"
#include "TestHelpers.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host::own_x_server
{
    namespace
    {
        // Starts Xvfb on a free display; the display number, or -1 (pid 0) if Xvfb is not there.
        int startServer (pid_t& pid)
        {
            // Cleared first so that a caller never kills a stale pid when pipe or fork fails.
            pid = 0;
            int pipeFds[2];
            if (pipe (pipeFds) != 0)
                return -1;
            pid = fork();
            if (pid == 0)
            {
                close (pipeFds[0]);
                const auto fd = std::to_string (pipeFds[1]);
                execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "1600x1000x24", (char*) nullptr);
                // Reached only when exec fails; _exit skips the parent's atexit handlers in the
                // forked copy.
                _exit (127);
            }
            close (pipeFds[1]);
            std::string text;
            pollfd p { pipeFds[0], POLLIN, 0 };
            char c = 0;
            // Reads the display number a byte at a time up to the newline; each poll waits at most
            // kHungTestMs, so a silent server ends the loop with empty text.
            while (poll (&p, 1, testing_support::kHungTestMs) > 0 && read (pipeFds[0], &c, 1) == 1 && c != '\n')
                text += c;
            close (pipeFds[0]);
            // Empty text means exec failed (the child's exit closes the pipe) or the wait timed
            // out; the server, if any, is stopped and reaped.
            if (text.empty())
            {
                if (pid > 0)
                {
                    kill (pid, SIGTERM);
                    waitpid (pid, nullptr, 0);
                }
                pid = 0;
                return -1;
            }
            return std::atoi (text.c_str());
        }

        int runChild (int display, const std::string& filter, const char* name, const char* value, std::string& output)
        {
            int pipeFds[2];
            if (pipe (pipeFds) != 0)
                return -1;
            const pid_t pid = fork();
            if (pid == 0)
            {
                dup2 (pipeFds[1], 1);
                dup2 (pipeFds[1], 2);
                close (pipeFds[0]);
                setenv ("DISPLAY", (":" + std::to_string (display)).c_str(), 1);
                setenv (name, value, 1);
                const auto filterOption = "--gtest_filter=" + filter;
                // /proc/self/exe is the running binary on Linux, so the child runs these same
                // tests.
                execl ("/proc/self/exe", "mbfx_host_tests", filterOption.c_str(), (char*) nullptr);
                _exit (127);
            }
            close (pipeFds[1]);
            char buffer[4096];
            ssize_t n;
            // Drains the pipe to end of file before waitpid, so a child writing more than the pipe
            // holds never blocks.
            while ((n = read (pipeFds[0], buffer, sizeof (buffer))) > 0)
                output.append (buffer, (size_t) n);
            close (pipeFds[0]);
            int status = 0;
            waitpid (pid, &status, 0);
            // A child killed by a signal maps to 128 plus its number, e.g. SIGSEGV (11) gives 139.
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }
    }

    int runChildTests (const std::string& filter, const char* name, const char* value, std::string& output)
    {
        int status = kDisplayRefused;
        // At most three servers; output is cleared per attempt, so it holds only the last child's
        // text.
        for (int attempt = 0; attempt < 3 && status == kDisplayRefused; ++attempt)
        {
            pid_t server = 0;
            const int display = startServer (server);
            if (display < 0)
                return kNoServer;

            output.clear();
            status = runChild (display, filter, name, value, output);
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
        return status;
    }
}
