/*
 * Redirects file descriptor 2 into a temporary file from construction until finish() or
 * destruction, then restores it, keeps the captured text and echoes it to the real standard error.
 */
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace testing_support
{
    // What the process writes to its standard error while this lives (the framework's assertion
    // log of test builds among it), written back when it ends.
    class StandardErrorLog
    {
    public:
        StandardErrorLog()
        {
            // Flushing first sends output buffered before the capture to the real standard error.
            std::fflush (stderr);
            saved = dup (2);
            file = std::tmpfile();
            if (file != nullptr && saved >= 0)
                dup2 (fileno (file), 2);
        }

        ~StandardErrorLog() { finish(); }

        std::string finish()
        {
            // A later call, such as the destructor's after an explicit finish, only returns the
            // text already captured.
            if (file == nullptr)
                return text;
            // Buffered writes must reach the file before fd 2 is switched back, or they would
            // escape the capture.
            std::fflush (stderr);
            if (saved >= 0)
            {
                dup2 (saved, 2);
                close (saved);
            }
            std::rewind (file);
            char buffer[4096];
            size_t n;
            while ((n = std::fread (buffer, 1, sizeof (buffer), file)) > 0)
                text.append (buffer, n);
            std::fclose (file);
            file = nullptr;
            std::fwrite (text.data(), 1, text.size(), stderr);
            return text;
        }

    private:
        int saved = -1;
        std::FILE* file = nullptr;
        std::string text;
    };

    inline int countAssertions (const std::string& log)
    {
        int count = 0;
        // Searching again from one past each hit counts every occurrence, so a log holding the
        // message twice gives 2.
        for (size_t at = log.find ("JUCE Assertion failure"); at != std::string::npos; at = log.find ("JUCE Assertion failure", at + 1))
            ++count;
        return count;
    }
}
