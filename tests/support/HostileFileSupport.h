#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Files a user or an attacker can put where the editor reads: named pipes, huge sparse files, a
// full file system.
namespace testing_support
{
    inline bool makeFifo (const juce::File& file)
    {
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
    }

    // A file of `bytes` zeros that takes no disk space.
    inline bool makeSparseFile (const juce::File& file, juce::int64 bytes)
    {
        return file.create().wasOk() && ::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes) == 0;
    }

    // Bytes this process has read through read() and its kin so far.
    inline juce::int64 bytesReadByProcess()
    {
        std::ifstream io ("/proc/self/io");
        std::string key;
        juce::int64 value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return -1;
    }

    // Ends a test that hangs in opening a named pipe: after the deadline (far beyond any normal
    // run, so it never depends on the machine's speed) it opens the pipe's writing end until the
    // test is over, which releases a reader blocked in open(). fired() tells the test it hung.
    class PipeHangGuard
    {
    public:
        explicit PipeHangGuard (juce::File pipe, std::chrono::seconds deadline = std::chrono::seconds (60))
            : fifo (std::move (pipe)),
              thread ([this, deadline] {
                  std::unique_lock<std::mutex> lock (mutex);
                  if (done.wait_for (lock, deadline, [this] { return finished; }))
                      return;
                  hung = true;
                  while (! done.wait_for (lock, std::chrono::milliseconds (10), [this] { return finished; }))
                  {
                      const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0)
                          ::close (fd);
                  }
              })
        {
        }

        ~PipeHangGuard()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                finished = true;
            }
            done.notify_all();
            thread.join();
        }

        bool fired() const { return hung; }

    private:
        const juce::File fifo;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::atomic<bool> hung { false };
        std::thread thread;
    };

    // A small tmpfs mounted on a folder while it lives (needs the privilege to mount; mounted()
    // tells whether it worked). fill() leaves it with no free block.
    class ScopedSmallTmpfs
    {
    public:
        ScopedSmallTmpfs (const juce::File& f, const char* options = "size=64k") : folder (f)
        {
            isMounted = folder.createDirectory().wasOk()
                        && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options) == 0;
        }

        ~ScopedSmallTmpfs()
        {
            if (isMounted)
                ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        }

        bool mounted() const { return isMounted; }

        // Writes a filler file until the file system refuses more.
        void fill() const
        {
            const int fd = ::open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0)
                return;
            char block[4096] = {};
            while (::write (fd, block, sizeof (block)) > 0)
            {
            }
            while (::write (fd, block, 1) > 0)
            {
            }
            ::close (fd);
        }

    private:
        const juce::File folder;
        bool isMounted = false;
    };

    // Every file and folder below folder (hidden ones too) with its size, one per line, sorted:
    // what a test compares to see that nothing else was written.
    inline juce::StringArray treeOf (const juce::File& folder)
    {
        juce::StringArray lines;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            lines.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (entry.isDirectory() ? -1 : entry.getFileSize()));
        lines.sort (false);
        return lines;
    }
}
