/*
 * Writes each hostile case at the settings path, loads the plug-in in the format under test,
 * processes one block, and checks the file afterwards. The helpers supply the path and the byte
 * contents. The test loop deletes and rewrites the file before each case, so no case sees what the
 * previous one left.
 */
#include "PluginHost.h"

#include <sys/stat.h>

// A damaged or hostile settings file in the user's folder when a host scans or loads the built
// plug-ins: every instance still comes up usable, with the default settings, and the file stays
// as it was. (A hang or a crash here would end the whole test program.)
namespace
{
    // JUCE derives the default settings path from these options. The test reaches the plug-in only
    // if they equal the plug-in's own.
    juce::File settingsFile()
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "VU-ZODOVA2 deza";
        o.filenameSuffix = "ini";
        o.folderName = "VI-Razarov";
        o.osxLibrarySubFolder = "Application Support";
        return o.getDefaultFile();
    }

    // Joins count copies of piece: ("<a>", 3) gives "<a><a><a>". A count of zero or less gives an
    // empty string.
    std::string repeatedText (const std::string& piece, int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += piece;
        return s;
    }

    const std::string xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    struct HostileSettings
    {
        const char* name;
        std::string bytes; // empty: a named pipe
    };

    std::vector<HostileSettings> hostileSettings()
    {
        return {
            { "nesting of 100,000 levels", xmlHeader + repeatedText ("<a>", 100000) },
            { "nesting hidden by comments", xmlHeader + "<PROPERTIES>" + repeatedText ("<a><!--</-->", 5000) + "</PROPERTIES>" },
            { "entity reading /dev/zero",
              xmlHeader + "<!DOCTYPE PROPERTIES [<!ENTITY z SYSTEM \"/dev/zero\">]>\n<PROPERTIES>\n  <VALUE name=\"presetLocation\" val=\"&z;\"/>\n</PROPERTIES>\n" },
            { "processing instruction before text", xmlHeader + "<PROPERTIES><VALUE name=\"v\"><?p ?>x</VALUE></PROPERTIES>" },
            { "overlong exponent", xmlHeader + "<PROPERTIES>\n  <VALUE name=\"window_scalefactor\" val=\"1e4294967296\"/>\n</PROPERTIES>\n" },
            { "named pipe", {} },
        };
    }

    // A failed stat, such as for a missing path, counts as not a pipe.
    bool isNamedPipe (const juce::File& f)
    {
        struct stat info = {};
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }
}

class SettingsFileHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (SettingsFileHost);

TEST_P (SettingsFileHost, HostileSettingsFileLeavesAUsableInstanceAndTheFile)
{
    const auto file = settingsFile();
    for (const auto& c : hostileSettings())
    {
        SCOPED_TRACE (c.name);
        // The folder may not exist yet. The old file must go, because mkfifo fails on an existing
        // path.
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        if (c.bytes.empty())
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        {
            // The instance lives only in this block, so it is destroyed before the file is
            // compared. Anything written on teardown therefore shows up in the check.
            auto p = host::load (GetParam());
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (host::pluginParameters (*p).size(), 155);

            // A 512-sample stereo sine at amplitude 0.25. Every processed sample must stay finite.
            juce::AudioBuffer<float> block (2, 512);
            for (int i = 0; i < 512; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, 0.25f * (float) std::sin (0.05 * i));
            host::process (*p, block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
        }

        if (c.bytes.empty())
        {
            EXPECT_TRUE (isNamedPipe (file));
        }
        else
        {
            juce::MemoryBlock after;
            ASSERT_TRUE (file.loadFileAsData (after));
            EXPECT_TRUE (after.getSize() == c.bytes.size() && std::memcmp (after.getData(), c.bytes.data(), c.bytes.size()) == 0)
                << "the file is untouched";
        }
    }
    // Leaves no settings file behind for later tests.
    file.deleteFile();
}
