#include "EditorTestSupport.h"
#include "HostileFileSupport.h"

#include "gui/panels/presets/FileAccess.h"
#include "gui/panels/editor/MainMenu.h"
#include "gui/panels/presets/PresetFile.h"

using namespace mbfx::gui;

// Preset files that are no preset files: a huge file named ".zip", a named pipe in the preset
// folder or dropped on the editor. Through the editor's own load paths (a preset item and a
// drop), each load returns at once, reads next to nothing and leaves the state as it was.
namespace
{
    class PresetFileHostileTest : public testing_support::PresetFolderTest
    {
    protected:
        enum class Path
        {
            menu,
            drop
        };

        void load (Path path, const juce::File& file)
        {
            if (path == Path::menu)
            {
                editor->presetPaths = { file.getFullPathName() };
                editor->menuItemChosen (1);
                editor->timerCallback (PluginEditor::presetItemTimer);
            }
            else
            {
                editor->filesDropped ({ file.getFullPathName() }, 5, 5);
                editor->timerCallback (PluginEditor::droppedFileTimer);
            }
            editor->timerCallback (PluginEditor::restoreTimer);
        }

        // The state after a refused load: as before, the load over.
        void expectUnchanged (float knobBefore)
        {
            EXPECT_EQ (processor->lastPresetFolder, "/presets/Before.zip");
            EXPECT_EQ (testing_support::getParam (*processor, "low_unit1_knob2"), knobBefore);
            EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
            EXPECT_FALSE (editor->isLoadBusy());
        }

        float prepareState()
        {
            processor->setCurrentPresetPath ("/presets/Before.zip");
            testing_support::setParam (*processor, "low_unit1_knob2", 0.375f);
            return testing_support::getParam (*processor, "low_unit1_knob2");
        }
    };

    constexpr juce::int64 kHugeFileBytes = juce::int64 (3) << 30;
}

TEST_F (PresetFileHostileTest, AHugeFileNamedZipIsRefusedBeforeItIsRead)
{
    const auto huge = presets.getChildFile ("huge.zip");
    ASSERT_TRUE (testing_support::makeSparseFile (huge, kHugeFileBytes));
    ASSERT_EQ (huge.getSize(), kHugeFileBytes);

    // Just above the bound is refused as well; a real preset is far below it.
    const auto justAbove = presets.getChildFile ("above.zip");
    ASSERT_TRUE (testing_support::makeSparseFile (justAbove, PresetFile::maxArchiveBytes + 1));

    for (const auto path : { Path::menu, Path::drop })
    {
        for (const auto& file : { huge, justAbove })
        {
            SCOPED_TRACE (file.getFileName() + (path == Path::menu ? " from the menu" : " dropped"));
            const auto knob = prepareState();
            const auto readBefore = testing_support::bytesReadByProcess();
            ASSERT_GE (readBefore, 0);

            load (path, file);

            EXPECT_LT (testing_support::bytesReadByProcess() - readBefore, PresetFile::maxArchiveBytes) << "the file is not read";
            expectUnchanged (knob);
        }
    }
    EXPECT_EQ (PresetFile::readStateXml (huge), nullptr);
}

TEST_F (PresetFileHostileTest, ANamedPipeIsNeitherListedNorOpened)
{
    const auto pipe = presets.getChildFile ("blocking.zip");
    const auto innerPipe = presets.getChildFile ("Sub/blocking.zip");
    ASSERT_TRUE (presets.getChildFile ("Sub").createDirectory().wasOk());
    ASSERT_TRUE (testing_support::makeFifo (pipe));
    ASSERT_TRUE (testing_support::makeFifo (innerPipe));
    ASSERT_TRUE (presets.getChildFile ("real.zip").replaceWithText ("listed"));

    const testing_support::PipeHangGuard guard (pipe), innerGuard (innerPipe);

    // The menu lists regular files only.
    editor->buildPresetMenuInto (presets.getFullPathName(), {});
    EXPECT_EQ (editor->presetPaths, juce::StringArray (presets.getChildFile ("real.zip").getFullPathName()));
    EXPECT_FALSE (FileAccess::isRegularFile (pipe));

    for (const auto path : { Path::menu, Path::drop })
    {
        for (const auto& file : { pipe, innerPipe })
        {
            SCOPED_TRACE (file.getFullPathName() + (path == Path::menu ? " from the menu" : " dropped"));
            const auto knob = prepareState();
            load (path, file);
            expectUnchanged (knob);
        }
    }

    EXPECT_FALSE (guard.fired()) << "a load blocked in opening the pipe";
    EXPECT_FALSE (innerGuard.fired()) << "a load blocked in opening the pipe";
}

// The reader itself: a pipe, a folder and a file over the bound give nothing; a file at the
// bound is read whole.
TEST (PresetFileAccess, ReadsOnlyRegularFilesUpToTheBound)
{
    const testing_support::ScopedPrivateHome home;
    const auto folder = home.folder;
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_TRUE (testing_support::makeFifo (pipe));
    const testing_support::PipeHangGuard guard (pipe);

    constexpr juce::int64 bound = 1000;
    const auto atBound = folder.getChildFile ("at");
    const auto overBound = folder.getChildFile ("over");
    ASSERT_TRUE (atBound.replaceWithText (juce::String::repeatedString ("a", (int) bound)));
    ASSERT_TRUE (overBound.replaceWithText (juce::String::repeatedString ("a", (int) bound + 1)));

    struct Case
    {
        juce::File file;
        bool reads;
    };

    for (const auto& c : { Case { atBound, true }, Case { overBound, false }, Case { pipe, false }, Case { folder, false },
                           Case { folder.getChildFile ("missing"), false } })
    {
        SCOPED_TRACE (c.file.getFullPathName());
        juce::MemoryOutputStream content;
        EXPECT_EQ (FileAccess::readRegularFile (c.file, bound, content), c.reads);
        EXPECT_EQ ((juce::int64) content.getDataSize(), c.reads ? bound : 0);
    }
    EXPECT_FALSE (guard.fired()) << "the read blocked in opening the pipe";
}
