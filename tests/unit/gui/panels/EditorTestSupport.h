#pragma once

#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "gui/panels/PluginEditor.h"
#include "shell/PluginProcessor.h"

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

    // An open editor on a prepared processor, each test in a private home (the processor reads
    // the settings file when it is built, the editor writes it).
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
        }

        ScopedPrivateHome home;
        std::unique_ptr<mbfx::shell::PluginProcessor> processor;
        std::unique_ptr<mbfx::gui::PluginEditor> editor;
    };
}
