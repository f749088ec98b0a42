/*
 * Renders the look gallery at scale 1 and at scale 2 and writes each render as a PNG snapshot. The
 * snapshots go into a folder taken from the environment or from the build tree, so the drawings
 * can be inspected after the test run.
 */
#include "GuiTestSupport.h"
#include "LookGallery.h"

namespace
{
    class LookGalleryTest : public testing_support::GuiTest
    {
    };

    // MBFX_SNAPSHOT_DIR if set, else build/snapshots beside the build folder of this test program
    // (build/<config>/tests/mbfx_unit_tests).
    juce::File snapshotFolder()
    {
        const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("MBFX_SNAPSHOT_DIR", {});

        if (fromEnvironment.isNotEmpty())
            return juce::File (fromEnvironment);

        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
            .getParentDirectory()
            .getParentDirectory()
            .getParentDirectory()
            .getChildFile ("snapshots");
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream writes after any existing content, so the old snapshot is removed
        // first; otherwise the new PNG would be appended to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }
}

TEST_F (LookGalleryTest, WritesEveryLookInItsStates)
{
    const auto folder = snapshotFolder();
    ASSERT_TRUE (folder.createDirectory()) << folder.getFullPathName();

    for (const auto scale : { 1, 2 })
    {
        const auto gallery = testing_support::renderLookGallery ((float) scale);
        ASSERT_TRUE (gallery.isValid());

        const auto file = folder.getChildFile ("looks@" + juce::String (scale) + "x.png");
        EXPECT_TRUE (writePng (gallery, file)) << file.getFullPathName();
        EXPECT_GT (file.getSize(), 0);
    }
}
