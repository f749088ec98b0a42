#pragma once

#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "gui/panels/editor/PluginEditor.h"
#include "shell/PluginProcessor.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support
{
    // The settings file of the current HOME, as a second reader sees it on disk.
    inline std::unique_ptr<juce::PropertiesFile> settingsOnDisk()
    {
        return std::make_unique<juce::PropertiesFile> (mbfx::shell::UserSettings::settingsOptions());
    }

    inline void writeSettings (std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        auto file = settingsOnDisk();
        for (const auto& [key, value] : values)
            file->setValue (key, value);
        ASSERT_TRUE (file->save());
    }

    // A preset archive: one entry named entryName holding text (deflated at the given level, or
    // stored with level 0).
    inline juce::File writePresetArchive (const juce::File& file, const juce::String& entryName,
                                          const juce::String& text, int compressionLevel = 1)
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                          compressionLevel, entryName, juce::Time::getCurrentTime());

        file.deleteFile();
        juce::FileOutputStream out (file);
        builder.writeToStream (out, nullptr);
        return file;
    }

    // The state XML of a processor as a preset file holds it, after changes made by edit().
    inline juce::String stateTextAfter (const std::function<void (mbfx::shell::PluginProcessor&)>& edit)
    {
        auto source = makePrepared();
        edit (*source);
        return source->createStateXml()->toString();
    }

    // Stands in for the desktop an editor uses: records what the editor asks of the clipboard,
    // the file manager, the browser, message boxes and the save chooser, and answers from its
    // own fields. Nothing reaches the real desktop.
    struct DesktopRecorder
    {
        void install (mbfx::gui::PluginEditor& editor)
        {
            auto& d = editor.desktop;
            d.getClipboardText = [this] { return clipboard; };
            d.setClipboardText = [this] (const juce::String& text) { clipboard = text; };
            d.openFolder = [this] (const juce::File& folder) { openedFolders.add (folder.getFullPathName()); };
            d.openUrl = [this] (const juce::URL& url) { openedUrls.add (url.toString (true)); };
            d.showAlert = [this] (const juce::String& message) { alerts.add (message); };
            d.confirmReplace = [this] (const juce::File& file, std::function<void (bool)> answer) {
                replaceQuestions.add (file.getFullPathName());
                answer (mayReplace);
            };
            d.saveChooserHook = [this] (const juce::File& folder) { saveChooserFolders.add (folder.getFullPathName()); };
        }

        juce::String clipboard;
        bool mayReplace = true;
        juce::StringArray openedFolders, openedUrls, alerts, replaceQuestions, saveChooserFolders;
    };

    // Makes a folder read-only while it lives, also for the super-user (for whom permission bits
    // do not count): the folder is marked immutable where the file system allows it. isReadOnly()
    // tells whether creating a file there really fails.
    class ScopedReadOnlyFolder
    {
    public:
        explicit ScopedReadOnlyFolder (const juce::File& f) : folder (f)
        {
            folder.setReadOnly (true);
            immutable = setImmutable (true);
            const auto probe = folder.getChildFile ("probe");
            readOnly = ! probe.create().wasOk();
            probe.deleteFile();
        }

        ~ScopedReadOnlyFolder()
        {
            if (immutable)
                setImmutable (false);
            folder.setReadOnly (false);
        }

        bool isReadOnly() const { return readOnly; }

    private:
        bool setImmutable (bool on)
        {
            const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
            if (fd < 0)
                return false;
            int flags = 0;
            bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
            if (ok)
            {
                flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
                ok = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            ::close (fd);
            return ok;
        }

        const juce::File folder;
        bool immutable = false, readOnly = false;
    };

    // An open editor on a prepared processor, each test in a private home (the processor reads
    // the settings file when it is built, the editor writes it). The editor's desktop is the
    // recorder's.
    class EditorTest : public GuiTest
    {
    protected:
        void TearDown() override
        {
            editor.reset();
            processor.reset();
            GuiTest::TearDown();
        }

        void openEditor()
        {
            if (processor == nullptr)
                processor = makePrepared();
            editor.reset (dynamic_cast<mbfx::gui::PluginEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
            desktop.install (*editor);
        }

        ScopedPrivateHome home;
        DesktopRecorder desktop;
        std::unique_ptr<mbfx::shell::PluginProcessor> processor;
        std::unique_ptr<mbfx::gui::PluginEditor> editor;
    };

    // An editor test whose processor keeps its presets in an empty folder of the private home,
    // with the editor past its restore step.
    class PresetFolderTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            ASSERT_TRUE (presets.createDirectory().wasOk());
            openEditor();
            editor->timerCallback (mbfx::gui::PluginEditor::restoreTimer);
            processor->presetLocation = presets.getFullPathName();
        }

        const juce::File presets = home.folder.getChildFile ("Presets");
    };
}
