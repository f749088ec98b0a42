#include "EditorTestSupport.h"

#include "gui/panels/strips/BandPanel.h"
#include "gui/panels/presets/PresetFile.h"
#include "gui/panels/unit/UnitList.h"
#include "gui/panels/unit/UnitPanel.h"

#include "LongTexts.h"
#include "StateHelpers.h"
#include "XmlFuzz.h"

using namespace mbfx::gui;

// Seeded mutations of the files the plug-in writes, read through the editor's own readers: a
// preset archive's entry through the preset load, a unit preset through the unit-preset load.
// After each load: no crash, every parameter finite and in range, and what the plug-in saves next
// (its state, the preset entry, the unit preset) loads back and saves the same bytes again.
namespace
{
    constexpr int fileFuzzBatches = 2;
    constexpr int fileFuzzCasesPerBatch = 400;

    std::string excerptOf (const std::string& s)
    {
        std::string text;
        for (const auto c : s.substr (0, 400))
            text += c >= 0x20 && c < 0x7f ? std::string (1, c) : juce::String::formatted ("\\x%02x", (unsigned char) c).toStdString();
        return s.size() > 400 ? text + " ... (" + std::to_string (s.size()) + " bytes)" : text;
    }

    std::string bytesOf (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    class FileFuzzTest : public testing_support::PresetFolderTest
    {
    protected:
        UnitPanel& unit (int band)
        {
            return *editor->getMainPanel()->getBandPanel (band)->getUnitList()->getUnitPanel (0);
        }

        void expectUsableState (const std::string& what)
        {
            testing_support::expectAllInRange (*processor, what);
            for (int band = 0; band < 3; ++band)
                ASSERT_TRUE (std::isfinite (processor->getBandViewPos (band))) << what;

            // The chunk and the preset entry saved now, loaded by an instance as its first load.
            // The path of the preset file loaded is saved but never read: the instance has it
            // from its own preset loads.
            const auto chunk = testing_support::chunkOf (*processor);
            testing_support::soloAndUnmuteAnother (fresh, roundTrips++ % 3);
            fresh.firstStateLoad = true;
            fresh.setCurrentPresetPath (processor->lastPresetFolder);
            testing_support::loadChunk (fresh, chunk);
            ASSERT_FALSE (fresh.firstStateLoad) << what << ": the saved chunk did not load";
            EXPECT_TRUE (testing_support::chunkOf (fresh) == chunk) << what << ": saved again, the chunk is another";

            const auto entry = PresetFile::entryText (*processor->createStateXml());
            const auto xml = PresetFile::parseXmlText (entry);
            ASSERT_NE (xml, nullptr) << what << ": the saved preset entry did not parse";
            testing_support::soloAndUnmuteAnother (fresh, roundTrips++ % 3);
            fresh.firstStateLoad = true;
            fresh.loadStateFromXml (xml.get());
            EXPECT_TRUE (PresetFile::entryText (*fresh.createStateXml()) == entry) << what << ": saved again, the entry is another";
        }

        // The unit preset a unit saves now: its values and its preset name, as the save writes them.
        juce::String unitPresetText (UnitPanel& u)
        {
            auto xml = u.createPresetTree().createXml();
            xml->setAttribute ("presetname", u.currentPresetName.toString());
            return xml->toString();
        }

        // Loads a unit-preset file into a unit through its menu's load, and runs its timers.
        void loadUnitPreset (UnitPanel& u, const juce::File& f)
        {
            u.presetPaths = juce::StringArray (f.getFullPathName());
            u.loadPresetAtIndex (0);
            if (! u.isLoading())
                return;
            testing_support::drainMessages();
            u.applyStoredPreset();
            u.timerCallback (UnitPanel::endLoadingTimer);
            testing_support::drainMessages();
        }

        // Has a band soloed and another unmuted by hand before each load, in turn: none of it may
        // show in what it loads.
        mbfx::shell::PluginProcessor fresh;
        int roundTrips = 0;

        // Runs the batches: each case damages one of the seeds, writes it with `write` and loads
        // it with `load`.
        void fuzz (juce::int64 baseSeed, const std::vector<std::string>& seeds, const juce::StringArray& names,
                   const juce::StringArray& switches, const std::function<juce::File (const std::string&, juce::Random&)>& write,
                   const std::function<void (const juce::File&)>& load)
        {
            for (int batch = 0; batch < fileFuzzBatches; ++batch)
            {
                const auto seed = testing_support::xmlfuzz::seedFor (baseSeed) + batch;
                juce::Random rng (seed);
                testing_support::xmlfuzz::Mutator mutator { rng, seeds, names, switches };

                for (int c = 0; c < fileFuzzCasesPerBatch; ++c)
                {
                    auto input = seeds[(size_t) rng.nextInt ((int) seeds.size())];
                    mutator.mutate (input);
                    load (write (input, rng));

                    const auto what = "seed " + std::to_string (seed) + " case " + std::to_string (c);
                    expectUsableState (what);
                    if (::testing::Test::HasFailure())
                    {
                        ADD_FAILURE() << what << " input: " << excerptOf (input);
                        return;
                    }
                }
            }
        }
    };
}

TEST_F (FileFuzzTest, MutatedPresetEntriesLoadSafely)
{
    // Seeds: archives the preset writer made from states that differ in every part, one with a
    // band soloed and another unmuted by hand.
    std::vector<std::string> seeds;
    juce::StringArray names;
    for (int k = 0; k < 3; ++k)
    {
        auto source = testing_support::makePrepared();
        if (k > 0)
            testing_support::setSpread (*source);
        if (k == 1)
            testing_support::soloAndUnmuteAnother (*source, 2);
        source->setPresetName (k == 2 ? juce::String (juce::CharPointer_UTF8 ("Fuzz & <\xc3\xa9>")) : juce::String ("Seed"));
        source->setBandViewPos (k, 12.5 * k);
        const auto state = source->createStateXml();
        for (int i = 0; i < state->getNumAttributes() && k == 0; ++i)
            names.add (state->getAttributeName (i));

        const auto archive = presets.getChildFile ("seed.zip");
        ASSERT_TRUE (PresetFile::writeArchive (archive, "seed.vopreset", *state));
        juce::ZipFile zip (archive);
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
        ASSERT_NE (entry, nullptr);
        juce::MemoryBlock text;
        entry->readIntoMemoryBlock (text);
        seeds.push_back (bytesOf (text));
    }

    const auto archive = presets.getChildFile ("fuzz.zip");
    fuzz (
        3000, seeds, names, juce::StringArray (testing_support::mutesolo::ids, (int) std::size (testing_support::mutesolo::ids)),
        [&archive] (const std::string& entry, juce::Random& rng) {
            juce::ZipFile::Builder builder;
            builder.addEntry (new juce::MemoryInputStream (entry.data(), entry.size(), true), rng.nextInt (3) == 0 ? 0 : 1,
                              "fuzz.vopreset", juce::Time());
            archive.deleteFile();
            juce::FileOutputStream out (archive);
            builder.writeToStream (out, nullptr);
            return archive;
        },
        [this] (const juce::File& file) {
            editor->loadPresetFile (file.getFullPathName());
            testing_support::drainMessages();
        });
}

TEST_F (FileFuzzTest, MutatedUnitPresetsLoadSafely)
{
    // Seeds: unit presets as the unit's save writes them, from units of different types and values.
    std::vector<std::string> seeds;
    juce::StringArray names;
    for (int k = 0; k < 3; ++k)
    {
        const juce::String band[] = { "low", "mid", "high" };
        testing_support::setParam (*processor, band[k] + "_unit1_fxtype", (float) (k * 7));
        testing_support::setParam (*processor, band[k] + "_unit1_knob1", 0.25f * (float) k);
        testing_support::setParam (*processor, band[k] + "_unit1_moddep12", 0.9f);
        testing_support::drainMessages();

        auto xml = unit (k).createPresetTree().createXml();
        xml->setAttribute ("presetname", "Seed " + juce::String (k));
        for (int i = 0; i < xml->getNumAttributes() && k == 0; ++i)
            names.add (xml->getAttributeName (i));
        const auto file = presets.getChildFile ("seed.votnd");
        ASSERT_TRUE (xml->writeTo (file));
        juce::MemoryBlock text;
        ASSERT_TRUE (file.loadFileAsData (text));
        seeds.push_back (bytesOf (text));
    }

    const auto file = presets.getChildFile ("fuzz.votnd");
    fuzz (
        4000, seeds, names, {},
        [&file] (const std::string& bytes, juce::Random&) {
            file.replaceWithData (bytes.data(), bytes.size());
            return file;
        },
        [this] (const juce::File& f) {
            auto& u = unit (1);
            u.currentPresetName = juce::String();
            loadUnitPreset (u, f);
            EXPECT_LE ((int) u.currentPresetName.toString().getNumBytesAsUTF8(), testing_support::longtexts::keptNameBytes);

            // What the unit saves now loads into another unit, which saves it the same way.
            const auto saved = unitPresetText (u);
            const auto again = presets.getChildFile ("again.votnd");
            ASSERT_TRUE (again.replaceWithText (saved, false, false));
            loadUnitPreset (unit (2), again);
            EXPECT_TRUE (unitPresetText (unit (2)) == saved) << "saved again, the unit preset is another";
        });
}
