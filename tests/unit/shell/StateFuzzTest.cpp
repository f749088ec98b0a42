#include "StateAttributes.h"
#include "StateHelpers.h"
#include "HostileXml.h"
#include "LongTexts.h"

#include <climits>
#include <cstdlib>
#include <functional>

using namespace mbfx::shell;

using namespace testing_support;

// Seeded mutations of saved states, loaded as host chunks and as pasted text. After each load:
// no crash, every parameter finite and in range, every GUI-state number finite, and the state
// saved next loads back to the same values and saves the same bytes again. One processor pair
// serves a whole batch of cases.
// STATE_FUZZ_SEED in the environment picks another seed for a longer search.

namespace
{
    // Texts the number readers of the state must survive: extreme, empty, non-numeric,
    // non-finite, overflowing, and GUI-state lists damaged in each of those ways.
    const char* const junkValues[] = {
        "1e38",
        "-1e38",
        "",
        "12abc",
        "nan",
        "inf",
        "-inf",
        "0x10",
        "NaN",
        "-nan",
        "INF",
        "Infinity",
        "1e308",
        "1e309",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "-0",
        "0.f",
        ".",
        "-",
        "+1",
        " 7",
        "7 ",
        "99999999999",
        "-2147483648",
        "2147483648",
        "-9223372036854775808",
        "1e99999999999",
        "-1e-99999999999",
        "1e0000000000000000001",
        "123456789012345678901234567890",
        "0.000000000000001",
        "1_2",
        "0_1_2_3_4_5",
        "0__1_2_3",
        "_",
        "0_1_2_3_",
        "4_3_2_1_0",
        "0_0_0_0_0",
        "0_1_1_1_1",
        "0_0_0_0",
        "1_1",
        "-1_-1_-1_-1",
        "nan_0_0_0",
        "0_inf_2_3_4",
        "1_1_1_1_1e38",
        "0_1_2_3_99999999999",
        "\"",
        "&",
        "<",
        "a\"b",
        "\xc3\xa9",
        "\t",
    };

    juce::int64 seedFor (juce::int64 base)
    {
        if (const char* env = std::getenv ("STATE_FUZZ_SEED"))
            return base + std::atoll (env);
        return base;
    }

    using ChunkText = std::string;                          // UTF-8 bytes, any value
    using PastedText = std::basic_string<juce::juce_wchar>; // code points, always valid

    ChunkText convert (const juce::String& s, ChunkText*) { return s.toStdString(); }
    PastedText convert (const juce::String& s, PastedText*) { return PastedText (s.toUTF32().getAddress()); }

    template<typename Str>
    Str as (const juce::String& s) { return convert (s, (Str*) nullptr); }

    juce::String toJuce (const PastedText& s) { return juce::String (juce::CharPointer_UTF32 (s.c_str())); }

    char randomChar (juce::Random& rng, ChunkText*) { return (char) rng.nextInt (256); }

    juce::juce_wchar randomChar (juce::Random& rng, PastedText*)
    {
        static const juce::juce_wchar specials[] = { '<', '>', '&', '"', '\'', '=', '/', '_', '-', '.', 'e', '0', '9',
                                                     ';', '#', 1, 9, 10, 13, 31, 0xe9, 0x2028, 0xfeff, 0xfffe, 0x1f600, 0x10ffff };
        if (rng.nextBool())
            return (juce::juce_wchar) (0x20 + rng.nextInt (0x5f));
        return specials[rng.nextInt ((int) std::size (specials))];
    }

    juce::String escaped (const juce::String& value)
    {
        return value.replace ("&", "&amp;").replace ("<", "&lt;").replace ("\"", "&quot;");
    }

    // Damages one valid state text: flips, cuts, splices, junk attribute values, duplicated and
    // missing attributes, nesting. Works on bytes for chunks and on code points for pasted text.
    template<typename Str>
    struct Mutator
    {
        juce::Random& rng;
        std::vector<Str> donors;    // valid states to splice from
        juce::StringArray names;    // every attribute of the state element
        juce::StringArray guiNames; // the ten GUI-state attributes

        int pos (const Str& s) { return rng.nextInt ((int) s.size() + 1); }

        void mutate (Str& s)
        {
            for (int n = 1 + rng.nextInt (3); --n >= 0;)
            {
                const int op = rng.nextInt (108);
                if (op < 12)
                    flip (s);
                else if (op < 20)
                    cut (s);
                else if (op < 30)
                    splice (s);
                else if (op < 60)
                    junkValue (s);
                else if (op < 65)
                    longText (s);
                else if (op < 75)
                    duplicateAttribute (s);
                else if (op < 87)
                    removeAttributes (s);
                else if (op < 100)
                    nest (s);
                else
                    switchMuteAndSolo (s);
            }
        }

        // Band mutes and solos switched: combinations users reach, and ones no user can (two
        // bands soloed, a soloed band muted).
        void switchMuteAndSolo (Str& s)
        {
            for (int n = 1 + rng.nextInt (3); --n >= 0;)
            {
                const juce::String name = mutesolo::ids[rng.nextInt ((int) std::size (mutesolo::ids))];
                const auto [start, length] = findAttribute (s, name);
                if (start != Str::npos)
                    s.replace (start, length, as<Str> (" " + name + (rng.nextBool() ? "=\"1\"" : "=\"0\"")));
            }
        }

        void flip (Str& s)
        {
            for (int n = 1 + rng.nextInt (4); --n >= 0 && ! s.empty();)
                s[(size_t) rng.nextInt ((int) s.size())] = randomChar (rng, (Str*) nullptr);
        }

        void cut (Str& s)
        {
            const auto at = (size_t) pos (s);
            if (rng.nextBool())
                s.resize (at);
            else
                s.erase (at, (size_t) rng.nextInt (200));
        }

        void splice (Str& s)
        {
            const auto& donor = donors[(size_t) rng.nextInt ((int) donors.size())];
            const auto from = (size_t) pos (donor);
            const auto piece = donor.substr (from, (size_t) rng.nextInt (400));
            const auto at = (size_t) pos (s);
            s.erase (at, rng.nextBool() ? piece.size() : 0);
            s.insert (juce::jmin (at, s.size()), piece);
        }

        juce::String pickName()
        {
            return rng.nextBool() ? guiNames[rng.nextInt (guiNames.size())] : names[rng.nextInt (names.size())];
        }

        juce::String junk()
        {
            const juce::String value = juce::CharPointer_UTF8 (junkValues[rng.nextInt ((int) std::size (junkValues))]);
            return rng.nextInt (5) == 0 ? value : escaped (value); // raw quotes and ampersands break the XML
        }

        // The span of ` name="value"`, or npos.
        std::pair<size_t, size_t> findAttribute (const Str& s, const juce::String& name)
        {
            const auto key = as<Str> (" " + name + "=\"");
            const auto start = s.find (key);
            if (start == Str::npos)
                return { Str::npos, 0 };
            const auto close = s.find ((typename Str::value_type) '"', start + key.size());
            if (close == Str::npos)
                return { Str::npos, 0 };
            return { start, close + 1 - start };
        }

        void junkValue (Str& s)
        {
            for (int n = 1 + rng.nextInt (3); --n >= 0;)
            {
                const auto name = pickName();
                const auto [start, length] = findAttribute (s, name);
                if (start != Str::npos)
                    s.replace (start, length, as<Str> (" " + name + "=\"" + junk() + "\""));
            }
        }

        // The name or a GUI-state text replaced by a long text, written raw, of characters that
        // grow when the state is saved: around the name's bound, now and then near the chunk cap.
        void longText (Str& s)
        {
            using namespace testing_support::longtexts;
            const auto& kind = kinds[(size_t) rng.nextInt ((int) std::size (kinds))];
            const auto name = rng.nextBool() ? juce::String ("presetName") : guiNames[rng.nextInt (guiNames.size())];
            auto value = rng.nextInt (8) == 0 ? textInDocumentBytes (kind, 200 * 1000)
                                              : textOf (kind, rng.nextInt (4), keptNameBytes - 4 + rng.nextInt (8));
            if (rng.nextBool())
                value = (name.startsWith ("bandViewPos") ? "5" : "1_") + value;
            else if (rng.nextInt (4) == 0)
                value = juce::String::repeatedString ("1_", 14 + rng.nextInt (4)) + "1";

            const auto [start, length] = findAttribute (s, name);
            if (start != Str::npos)
                s.replace (start, length, as<Str> (" " + name + "=" + rawValue (value)));
        }

        void duplicateAttribute (Str& s)
        {
            const auto name = pickName();
            const auto [start, length] = findAttribute (s, name);
            if (start == Str::npos)
                return;
            const auto copy = rng.nextBool() ? s.substr (start, length) : as<Str> (" " + name + "=\"" + junk() + "\"");
            s.insert (rng.nextBool() ? start : start + length, copy);
        }

        void removeAttributes (Str& s)
        {
            const int count = rng.nextInt (10) == 0 ? names.size() : 1 + rng.nextInt (20);
            for (int n = 0; n < count; ++n)
            {
                const auto [start, length] = findAttribute (s, rng.nextInt (10) == 0 ? names[n % names.size()] : pickName());
                if (start != Str::npos)
                    s.erase (start, length);
            }
        }

        // Children inside the state element, levels around it, or tags never closed; each "</"
        // of a level may hide in a comment, a CDATA section, an attribute value or an entity.
        void nest (Str& s)
        {
            static const int depths[] = { 1, 2, 10, 63, 64, 65, 100, 255, 256, 257, 1000, 20000 };
            const int depth = depths[rng.nextInt ((int) std::size (depths))];
            const auto& nesting = testing_support::hostile::nestings[(size_t) rng.nextInt ((int) std::size (testing_support::hostile::nestings))];
            auto open = juce::String::repeatedString (nesting.open, depth);
            if (nesting.insideEntity)
                open = "&" + open + ";";
            const auto close = juce::String::repeatedString ("</a>", depth);

            const auto end = s.rfind (as<Str> ("/>"));
            switch (rng.nextInt (3))
            {
                case 0:
                    if (end != Str::npos)
                        s.replace (end, 2, as<Str> (">" + open + close + "</VUZODOVA2DEZA>"));
                    break;
                case 1:
                {
                    const auto root = s.find (as<Str> ("<VUZODOVA2DEZA"));
                    s.insert (root == Str::npos ? 0 : root, as<Str> (open));
                    s += as<Str> (close);
                    break;
                }
                default:
                    s.insert ((size_t) pos (s), as<Str> (open));
                    break;
            }
        }
    };

    juce::String textOf (const juce::XmlElement& xml)
    {
        return xml.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    }

    // Valid states that differ in every part: defaults, spreads with GUI state and locks set, and a
    // solo with another band unmuted by hand.
    std::vector<juce::String> baseStates()
    {
        std::vector<juce::String> texts;
        {
            PluginProcessor p;
            texts.push_back (textOf (*p.createStateXml()));
        }
        {
            PluginProcessor p;
            setSpread (p);
            p.presetName = juce::String (juce::CharPointer_UTF8 ("Fuzz & <Friends> \"\xc3\xa9\""));
            p.setLockStates (0, true);
            p.setLockStates (2, true);
            p.setFxHideStates (1, 0, true);
            p.setBandViewPos (2, 123.4567);
            const int order[5] = { 4, 3, 2, 1, 0 };
            p.setFxOrder (0, order);
            texts.push_back (textOf (*p.createStateXml()));
        }
        {
            PluginProcessor p;
            for (int i = 0; i < 155; ++i)
                p.setParameterValue (i, p.parameterTable.ranges.getReference (i).end);
            p.setLockStates (3, true);
            p.setBandViewPos (0, -0.5);
            texts.push_back (textOf (*p.createStateXml()));
        }
        {
            PluginProcessor p;
            setSpread (p);
            soloAndUnmuteAnother (p, 1);
            texts.push_back (textOf (*p.createStateXml()));
        }
        return texts;
    }

    juce::StringArray attributeNames (const PluginProcessor& p)
    {
        juce::StringArray names;
        for (auto* name : stateHeadAttributes)
            names.add (name);
        for (int i = 0; i < 155; ++i)
            names.add (p.parameterTable.ids[i]);
        return names;
    }

    juce::StringArray guiStateNames (const PluginProcessor& p)
    {
        juce::StringArray names;
        for (const auto& d : p.uiStateDefaults)
            names.add (d.propertyName);
        return names;
    }

    juce::MemoryBlock frameAsChunk (const ChunkText& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // A token of an order, collapse or lock text is a number only as an integer an int holds.
    bool isIntToken (const juce::String& token)
    {
        const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;
        return digits.isNotEmpty() && digits.containsOnly ("0123456789")
               && std::abs (digits.getDoubleValue()) <= (double) INT_MAX;
    }

    void expectGuiStateNumbersFinite (PluginProcessor& p, const std::string& what)
    {
        for (int band = 0; band < 3; ++band)
            ASSERT_TRUE (std::isfinite (p.getBandViewPos (band)))
                << what << ": bandViewPos" << band + 1 << " = '" << p.getUiState().getProperty ("bandViewPos" + juce::String (band + 1)).toString() << "'";

        const juce::String lists[] = { p.getFxOrder (0), p.getFxOrder (1), p.getFxOrder (2), p.getFxHideStates (0),
                                       p.getFxHideStates (1), p.getFxHideStates (2), p.getLockStates() };
        for (const auto& text : lists)
            for (const auto& token : juce::StringArray::fromTokens (text, "_", "\""))
                ASSERT_TRUE (isIntToken (token)) << what << ": GUI-state text '" << text << "'";
    }

    // Saved values come back to six significant digits.
    bool sameToSixDigits (float a, float b)
    {
        return std::abs (a - b) <= 1.0e-5f * juce::jmax (1.0f, std::abs (b));
    }

    // Everything a saved state holds that a load can change: the parameter values, then the
    // preset name and the ten GUI-state texts.
    struct Snapshot
    {
        std::vector<float> values;
        juce::StringArray texts;

        bool operator== (const Snapshot& other) const
        {
            return texts == other.texts && values.size() == other.values.size()
                   && std::memcmp (values.data(), other.values.data(), values.size() * sizeof (float)) == 0;
        }
    };

    struct SnapshotReader
    {
        PluginProcessor& p;
        std::vector<std::atomic<float>*> raw;

        explicit SnapshotReader (PluginProcessor& proc) : p (proc)
        {
            for (int i = 0; i < 155; ++i)
                raw.push_back (p.getValueTreeState()->getRawParameterValue (p.parameterTable.ids[i]));
        }

        Snapshot read() const
        {
            Snapshot s;
            for (auto* v : raw)
                s.values.push_back (v->load());
            s.texts.add (p.presetName.toString());
            const auto ui = p.getUiState();
            for (const auto& d : p.uiStateDefaults)
                s.texts.add (ui.getProperty (d.propertyName).toString());
            return s;
        }
    };

    // A processor that loads damaged states and a second one that takes the state saved after
    // each such load as its first load, as a new instance in a host would. The second one has a
    // band soloed and another unmuted by hand before each load, in turn: none of it may show.
    struct FuzzPair
    {
        PluginProcessor target, fresh;
        SnapshotReader targetState { target }, freshState { fresh };
        Snapshot lastRoundTrip;
        int roundTrips = 0;

        void check (const std::string& what)
        {
            ASSERT_FALSE (target.getIsLoading()) << what;
            expectAllInRange (target, what);
            expectGuiStateNumbersFinite (target, what);
            if (::testing::Test::HasFatalFailure())
                return;

            // An unchanged state saves the chunk whose round trip was checked last time.
            auto expected = targetState.read();
            if (expected == lastRoundTrip)
                return;

            const auto saved = chunkOf (target);
            soloAndUnmuteAnother (fresh, roundTrips++ % 3);
            fresh.firstStateLoad = true;
            loadChunk (fresh, saved);
            ASSERT_FALSE (fresh.firstStateLoad) << what << ": the saved state did not load";
            EXPECT_TRUE (chunkOf (fresh) == saved) << what << ": saved again, the state is another";

            const auto actual = freshState.read();
            for (int k = 0; k < expected.texts.size(); ++k)
                EXPECT_EQ (actual.texts[k], expected.texts[k]) << what << ": text " << k << " (name, then GUI state)";
            for (int i = 0; i < 155; ++i)
                EXPECT_TRUE (sameToSixDigits (actual.values[(size_t) i], expected.values[(size_t) i]))
                    << what << ": " << target.parameterTable.ids[i] << " " << actual.values[(size_t) i]
                    << " instead of " << expected.values[(size_t) i];
            lastRoundTrip = std::move (expected);
        }
    };

    constexpr size_t excerptLength = 600;

    std::string excerpt (const ChunkText& s)
    {
        std::string text;
        for (const auto c : s.substr (0, excerptLength))
            text += c >= 0x20 && c < 0x7f ? std::string (1, c) : juce::String::formatted ("\\x%02x", (unsigned char) c).toStdString();
        return s.size() > excerptLength ? text + " ..." : text;
    }

    std::string excerpt (const PastedText& s)
    {
        const auto text = toJuce (s.substr (0, excerptLength)).toStdString();
        return s.size() > excerptLength ? text + " ..." : text;
    }

    constexpr int numBatches = 5;
    constexpr int casesPerBatch = 1000;

    // Runs numBatches x casesPerBatch mutated loads through `loadInto`.
    template<typename Str, typename LoadFn>
    void fuzz (juce::int64 baseSeed, LoadFn loadInto)
    {
        const auto bases = baseStates();
        for (int batch = 0; batch < numBatches; ++batch)
        {
            const auto seed = seedFor (baseSeed) + batch;
            juce::Random rng (seed);
            FuzzPair pair;
            Mutator<Str> mutator { rng, {}, attributeNames (pair.target), guiStateNames (pair.target) };
            for (const auto& b : bases)
                mutator.donors.push_back (as<Str> (b));

            for (int c = 0; c < casesPerBatch; ++c)
            {
                auto input = mutator.donors[(size_t) rng.nextInt ((int) bases.size())];
                mutator.mutate (input);

                // Most loads are later loads that honour the locks; some read the lock text.
                pair.target.firstStateLoad = rng.nextInt (4) == 0;
                loadInto (pair.target, input, rng);

                const auto what = "seed " + std::to_string (seed) + " case " + std::to_string (c);
                pair.check (what);
                if (::testing::Test::HasFailure())
                {
                    ADD_FAILURE() << what << " input: " << excerpt (input);
                    return;
                }
            }
        }
    }
}

TEST (StateFuzz, MutatedChunksLoadSafelyAndRoundTrip)
{
    fuzz<ChunkText> (1000, [] (PluginProcessor& p, const ChunkText& text, juce::Random& rng) {
        auto chunk = frameAsChunk ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + text);
        auto* bytes = static_cast<char*> (chunk.getData());

        // Now and then a damaged frame: stored length or magic.
        switch (rng.nextInt (20))
        {
            case 0:
            {
                const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) rng.nextInt());
                std::memcpy (bytes + 4, &length, 4);
                break;
            }
            case 1: bytes[rng.nextInt (4)] ^= (char) (1 << rng.nextInt (8)); break;
            case 2: chunk.setSize ((size_t) rng.nextInt ((int) chunk.getSize())); break;
            default: break;
        }
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    });
}

TEST (StateFuzz, MutatedPastedTextsLoadSafelyAndRoundTrip)
{
    fuzz<PastedText> (2000, [] (PluginProcessor& p, const PastedText& text, juce::Random&) {
        p.loadStateFromXmlText (toJuce (text));
    });
}

TEST (StateFuzz, EveryJunkValueInEveryGuiStateAttributeAndAllParameters)
{
    FuzzPair pair;
    const auto valid = baseStates()[1];
    auto names = guiStateNames (pair.target);
    names.add ("presetName");

    for (const auto* junk : junkValues)
    {
        const juce::String value = juce::CharPointer_UTF8 (junk);
        auto loadWith = [&] (const std::function<void (juce::XmlElement&)>& damage, const std::string& what) {
            auto xml = juce::parseXML (valid);
            damage (*xml);
            pair.target.loadStateFromXmlText (textOf (*xml));
            pair.check (what + " = '" + value.toStdString() + "'");
        };

        for (const auto& name : names)
        {
            // The lock text is read only by a first load.
            pair.target.firstStateLoad = name == "lockStates";
            loadWith ([&] (juce::XmlElement& xml) { xml.setAttribute (name, value); }, name.toStdString());
        }

        pair.target.firstStateLoad = true;
        loadWith ([&] (juce::XmlElement& xml) {
            for (int i = 0; i < 155; ++i)
                xml.setAttribute (pair.target.parameterTable.ids[i], value);
        },
                  "every parameter");

        if (::testing::Test::HasFailure())
            return;
    }
}
