#include <gtest/gtest.h>
#include "core/CaptureHandOff.h"

using namespace mbfx::core;

// The audio thread may replace a capture nobody has read, never one being read; the reader gets
// only a complete capture, once.
TEST (CaptureHandOff, WriterAndReaderNeverHoldTheCaptureTogether)
{
    CaptureHandOff h;
    EXPECT_FALSE (h.beginRead()) << "nothing captured yet";

    ASSERT_TRUE (h.beginWrite());
    EXPECT_FALSE (h.beginRead()) << "a capture being written";
    EXPECT_FALSE (h.beginWrite()) << "one writer at a time";
    h.publish();

    ASSERT_TRUE (h.beginWrite()) << "an unread capture may be replaced by a newer block";
    h.publish();

    ASSERT_TRUE (h.beginRead());
    EXPECT_FALSE (h.beginWrite()) << "the audio thread skips while the capture is read";
    EXPECT_FALSE (h.beginRead());
    h.finishRead();

    EXPECT_FALSE (h.beginRead()) << "a capture is read once";
    EXPECT_TRUE (h.beginWrite());
}
