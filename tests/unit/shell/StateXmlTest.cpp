/*
 * Checks the processor's state saving and loading: the XML element it builds, the binary chunk the
 * host stores and the single-line text used for pasting. Each way in must restore the parameters,
 * the preset name and the GUI state, and a load followed by a save must give the same bytes back.
 * Only the first load takes the lock states. Later loads keep the locks they have and skip the
 * locked rows. Damage tests feed cut, random, junk-valued and hostile input; a refused input
 * leaves firstStateLoad true and the earlier state unchanged, and whatever does load keeps every
 * value inside its range.
 */
#include "StateAttributes.h"
#include "StateHelpers.h"
#include "HostileXml.h"
#include "LongTexts.h"

using namespace mbfx::shell;

using namespace testing_support;

TEST (StateXml, FreshStateListsVersionNameFolderGuiStateThenEveryParameterInOrder)
{
    PluginProcessor p;
    auto xml = p.createStateXml();
    ASSERT_EQ (xml->getTagName(), "VUZODOVA2DEZA");
    // 168 is the 13 head attributes plus the 155 parameters, so parameter i is attribute 13 + i
    // and the loop checks their order as well as their presence.
    ASSERT_EQ (xml->getNumAttributes(), 168);

    testing_support::expectStateHeadAttributesInOrder (*xml);
    for (int i = 0; i < 155; ++i)
        EXPECT_EQ (xml->getAttributeName (13 + i), p.parameterTable.ids[i]);

    // These are a fresh instance's defaults as they are written out.
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "1.2");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Preset");
    EXPECT_EQ (xml->getStringAttribute ("fxOrder1"), "0_1_2_3_4");
    EXPECT_EQ (xml->getStringAttribute ("low_unit1_onoff"), "1");
    EXPECT_EQ (xml->getStringAttribute ("low_unit1_knob1"), "0.5");
    EXPECT_EQ (xml->getStringAttribute ("low_unit1_fxtype"), "0");
}

TEST (StateXml, ChunkIsTheFrameworksBinaryXml)
{
    PluginProcessor p;
    // The chunk holds a 4-byte magic, a little-endian 32-bit text length n, n bytes of UTF-8 text
    // and one zero byte, so its size is n + 9. For a text of 1000 bytes the chunk is 1009 bytes
    // and the zero byte sits at offset 1008.
    const auto mb = chunkOf (p);
    const auto* bytes = static_cast<const unsigned char*> (mb.getData());
    // At least the 8-byte head and the terminator must be present before offset 4 and offset 8 + n
    // are read.
    ASSERT_GT (mb.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto n = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) n + 9, mb.getSize());
    EXPECT_EQ (bytes[8 + n], 0);
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), (size_t) n);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUZODOVA2DEZA pluginVersion=\"1.2\""));
    // The chunk text starts with the XML declaration followed by a space and fits on a single
    // line.
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (StateXml, RoundTripRestoresParametersNameAndGuiState)
{
    PluginProcessor source;
    // Spread values differ from row to row, so a row loaded into the wrong parameter would show
    // up.
    setSpread (source);
    source.presetName = "My Preset";
    // Lock 2 is the third of the four, which is why the expected text below is "0_0_1_0". The
    // target is fresh, so this is its first load and it takes the locks.
    source.setLockStates (2, true);
    source.setFxHideStates (0, 3, false);
    source.setBandViewPos (1, 0.25);
    const int order[5] = { 2, 0, 1, 4, 3 };
    source.setFxOrder (2, order);
    const auto mb = chunkOf (source);

    PluginProcessor target;
    loadChunk (target, mb);
    for (int i = 0; i < 155; ++i)
    {
        const auto& id = source.parameterTable.ids[i];
        // Values are compared at six digits because they travel as text.
        EXPECT_EQ (sixDigits (getParam (target, id)), sixDigits (getParam (source, id))) << id;
    }
    EXPECT_EQ (target.presetName.toString(), "My Preset");
    for (const auto& d : source.uiStateDefaults)
        EXPECT_EQ (target.getUiState().getProperty (d.propertyName), source.getUiState().getProperty (d.propertyName)) << d.propertyName;
    EXPECT_EQ (target.getLockStates(), "0_0_1_0");

    // Saving again gives the same bytes.
    EXPECT_EQ (chunkOf (target), mb);
    // Once a load completes, the loading flag is cleared again.
    EXPECT_FALSE (target.getIsLoading());
}

TEST (StateXml, LaterLoadsKeepTheLocksAndSkipLockedRows)
{
    PluginProcessor p;
    auto first = p.createStateXml();
    first->setAttribute ("lockStates", "1_0_0_1");
    // This is the instance's first load, so the saved lock states are taken as they are.
    p.loadStateFromXml (first.get());
    ASSERT_EQ (p.getLockStates(), "1_0_0_1");

    auto next = p.createStateXml();
    for (int i = 0; i < 155; ++i)
        next->setAttribute (p.parameterTable.ids[i], p.parameterTable.ranges.getReference (i).end * 0.25f);
    // A later load ignores this attribute: the locks from the first load stay in force.
    next->setAttribute ("lockStates", "0_0_0_0");
    p.loadStateFromXml (next.get());

    EXPECT_EQ (p.getLockStates(), "1_0_0_1");
    // Locked rows keep the 0.5 they held. Unlocked rows take end * 0.25, which is 0.25 for these
    // rows.
    for (int row : { 4, 5, 6, 7, 120, 121, 122 })
        EXPECT_EQ (getParam (p, p.parameterTable.ids[row]), 0.5f) << "locked row " << row;
    for (int row : { 43, 44, 45, 46, 82, 83, 84, 85 })
        EXPECT_EQ (getParam (p, p.parameterTable.ids[row]), 0.25f) << "unlocked row " << row;
}

TEST (StateXml, MissingAttributesFallBackAsPublished)
{
    PluginProcessor p;
    auto xml = p.createStateXml();
    xml->removeAttribute ("low_unit1_onoff");
    xml->removeAttribute ("presetName");
    // A missing hide-states text falls back to its default "0_1_1_1_1" and overrides the change
    // made just below.
    xml->removeAttribute ("fxHideStates2");
    p.setFxHideStates (1, 0, true);
    p.presetName = "Other";

    p.loadStateFromXml (xml.get());
    // A missing parameter attribute loads as 0, not as the parameter's default. A missing name
    // loads as "Preset".
    EXPECT_EQ (getParam (p, "low_unit1_onoff"), 0.0f); // 0, not the default 1
    EXPECT_EQ (p.presetName.toString(), "Preset");
    EXPECT_EQ (p.getFxHideStates (1), "0_1_1_1_1");
}

// An element with another tag sets no value, but it still ends the fade begun here. Unlike a
// refused chunk, it also counts as a load, so firstStateLoad becomes false.
TEST (StateXml, ForeignElementChangesNoStateButEndsTheLoad)
{
    PluginProcessor p;
    setParam (p, "low_unit1_knob2", 0.8f);
    p.beginPresetFade();
    juce::XmlElement foreign ("SOMETHINGELSE");
    foreign.setAttribute ("low_unit1_knob2", 0.1);
    p.loadStateFromXml (&foreign);
    EXPECT_EQ (getParam (p, "low_unit1_knob2"), 0.8f);
    EXPECT_FALSE (p.getIsLoading());
    EXPECT_FALSE (p.firstStateLoad);
}

TEST (StateXml, ClipboardTextRoundTripIsALaterLoad)
{
    PluginProcessor source;
    setSpread (source);
    source.setLockStates (0, true);
    juce::String text;
    source.getStateAsXmlText (text);
    // Clipboard text has no XML declaration and no line breaks.
    EXPECT_TRUE (text.startsWith ("<VUZODOVA2DEZA "));
    EXPECT_FALSE (text.containsChar ('\n'));

    PluginProcessor target;
    // An element with no attributes uses up the first load, so the next load counts as a later
    // one. Its missing lock text leaves all four locks off.
    target.loadStateFromXmlText ("<VUZODOVA2DEZA/>"); // the first load
    // With every lock off, the later load overwrites this hand-set value along with every other
    // row.
    setParam (target, "low_bandctrl_in", 0.75f);
    target.loadStateFromXmlText (text);

    EXPECT_EQ (target.getLockStates(), "0_0_0_0") << "a later load keeps the lock state";
    for (int i = 0; i < 155; ++i)
    {
        const auto& id = source.parameterTable.ids[i];
        EXPECT_EQ (sixDigits (getParam (target, id)), sixDigits (getParam (source, id))) << id;
    }
}

// Mute and solo as a user leaves them load back as saved, through every way in, into a new
// instance and, as a later load, into one with other mutes and a solo; the rules' flags and the
// band engines follow the loaded values. A state no user can reach (two or three bands soloed, a
// soloed band muted) loads as the rules leave it when they take its values in row order from no
// mute and no solo.
TEST (StateXml, MuteAndSoloLoadBackAsSaved)
{
    using C = mutesolo::Control;
    struct Action
    {
        // The control is an index into mutesolo::ids, and value is the parameter value the user
        // sets it to.
        C control;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Action> actions; // a user's changes from the defaults, or none for a written state
        MuteSolo held;               // what the state holds
        MuteSolo loaded;             // what loading it gives
    };
    // Cases with actions check that the user's changes produce `held`. Cases without actions write
    // `held` straight into the XML. In the "low and mid soloed" case, taking the values in row
    // order lets the second solo displace the first, so it loads as {1, 0, 0, 1, 0, 0}.
    const Case cases[] = {
        { "solo mid, unmute low", { { C::midSolo, 1 }, { C::lowMute, 0 } }, { 0, 0, 0, 1, 1, 0 }, { 0, 0, 0, 1, 1, 0 } },
        { "solo high, unmute low and mid", { { C::highSolo, 1 }, { C::lowMute, 0 }, { C::midMute, 0 } }, { 0, 0, 0, 0, 0, 1 }, { 0, 0, 0, 0, 0, 1 } },
        { "solo low, unmute mid", { { C::lowSolo, 1 }, { C::midMute, 0 } }, { 0, 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1, 0 } },
        { "mute mid, solo high, unmute low", { { C::midMute, 1 }, { C::highSolo, 1 }, { C::lowMute, 0 } }, { 0, 0, 1, 0, 0, 1 }, { 0, 0, 1, 0, 0, 1 } },
        { "solo mid, mute mid", { { C::midSolo, 1 }, { C::midMute, 1 } }, { 1, 0, 1, 0, 1, 0 }, { 1, 0, 1, 0, 1, 0 } },
        { "solo low, solo high", { { C::lowSolo, 1 }, { C::highSolo, 1 } }, { 1, 0, 1, 0, 0, 1 }, { 1, 0, 1, 0, 0, 1 } },
        { "mute low and mid, solo high", { { C::lowMute, 1 }, { C::midMute, 1 }, { C::highSolo, 1 } }, { 1, 0, 1, 0, 0, 1 }, { 1, 0, 1, 0, 0, 1 } },
        { "mute low", { { C::lowMute, 1 } }, { 1, 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0, 0 } },
        { "low and mid soloed", {}, { 0, 1, 0, 1, 0, 0 }, { 1, 0, 0, 1, 0, 0 } },
        { "every band soloed", {}, { 0, 1, 0, 1, 0, 1 }, { 1, 0, 1, 0, 0, 1 } },
        { "mid soloed and muted", {}, { 0, 0, 1, 1, 0, 0 }, { 1, 0, 0, 1, 0, 0 } },
        { "low and high soloed, mid and high muted", {}, { 0, 1, 1, 0, 1, 1 }, { 1, 0, 1, 0, 0, 1 } },
    };

    struct Way
    {
        const char* what;
        std::function<void (PluginProcessor&, const juce::XmlElement&)> load;
    };
    // The three ways in are the framework's binary chunk, header-less single-line text and a
    // direct element as a preset file gives it.
    const Way ways[] = {
        { "chunk", [] (PluginProcessor& p, const juce::XmlElement& xml) {
             juce::MemoryBlock chunk;
             juce::AudioProcessor::copyXmlToBinary (xml, chunk);
             loadChunk (p, chunk);
         } },
        { "pasted text", [] (PluginProcessor& p, const juce::XmlElement& xml) {
             p.loadStateFromXmlText (xml.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()));
         } },
        { "preset file", [] (PluginProcessor& p, const juce::XmlElement& xml) { p.loadStateFromXml (&xml); } },
    };

    for (const auto& c : cases)
    {
        PluginProcessor source;
        for (const auto& a : c.actions)
            setParam (source, mutesolo::ids[a.control], a.value);
        auto xml = source.createStateXml();
        // The else belongs to the if, because the for loop is a single statement.
        if (c.actions.empty())
            for (size_t k = 0; k < c.held.size(); ++k)
                xml->setAttribute (mutesolo::ids[k], c.held[k]);
        else
            expectMuteSolo (source, c.held, std::string (c.what) + ": the user's changes");

        for (const auto& way : ways)
        {
            const auto what = std::string (c.what) + " by " + way.what;
            // A fresh instance makes this load its first load.
            PluginProcessor fresh;
            way.load (fresh, *xml);
            expectMuteSolo (fresh, c.loaded, what + ", first load");

            // An instance that has loaded a state before, then had a band soloed by hand.
            PluginProcessor later;
            // Loading the instance's own state first makes the load of *xml a later load.
            way.load (later, *later.createStateXml());
            soloAndUnmuteAnother (later, 2);
            way.load (later, *xml);
            expectMuteSolo (later, c.loaded, what + ", later load");
            // After the load, no band-rule work may be left pending.
            EXPECT_FALSE (later.bandRulesPending()) << what;
        }
    }
}

TEST (StateXmlDamage, CutChunksLoadNothingAndDamagedOnesNeverLeaveARange)
{
    PluginProcessor source;
    setSpread (source);
    const auto valid = chunkOf (source);
    const auto* bytes = static_cast<const char*> (valid.getData());

    PluginProcessor p;
    const auto before = p.createStateXml()->toString();

    // Cut at every length short of the end of its text (a damaged project): refused, as it holds
    // no whole state; without the zero byte after the text, it loads.
    const auto textEnd = valid.getSize() - 1;
    for (size_t len = 0; len < textEnd; ++len)
    {
        p.setStateInformation (bytes, (int) len);
        // A refused chunk is not a load, so firstStateLoad must still be true after every cut.
        ASSERT_TRUE (p.firstStateLoad) << "the chunk cut at byte " << len << " of " << valid.getSize() << " loaded";
    }
    EXPECT_EQ (p.createStateXml()->toString(), before);
    p.setStateInformation (bytes, (int) textEnd);
    EXPECT_FALSE (p.firstStateLoad);
    // The state loaded from the chunk without its zero byte must save as the full original chunk.
    EXPECT_EQ (chunkOf (p), valid);

    // Random bytes, with and without the magic in front.
    juce::Random rng (1234);
    for (int round = 0; round < 200; ++round)
    {
        juce::MemoryBlock junk ((size_t) rng.nextInt (4000) + 1);
        rng.fillBitsRandomly (junk.getData(), junk.getSize());
        // Even rounds carry the magic, so parsing goes past the magic check and into the length
        // and text handling.
        if (round % 2 == 0 && junk.getSize() > 8)
            std::memcpy (junk.getData(), "VC2!", 4);
        p.setStateInformation (junk.getData(), (int) junk.getSize());
    }
    // Some random chunks may load, so the only requirement here is that every value stays in
    // range.
    expectAllInRange (p, "random");

    // A stored length far beyond the data, and a negative one.
    for (juce::uint32 n : { 0x7fffffffu, 0x80000000u, 0xffffffffu })
    {
        juce::MemoryBlock mb (valid);
        *reinterpret_cast<juce::uint32*> (static_cast<char*> (mb.getData()) + 4) = juce::ByteOrder::swapIfBigEndian (n);
        p.setStateInformation (mb.getData(), (int) mb.getSize());
    }
    expectAllInRange (p, "bad length");
}

TEST (StateXmlDamage, WrongMagicOrShortChunkChangesNothing)
{
    PluginProcessor p;
    setParam (p, "mid_unit1_knob3", 0.9f);

    PluginProcessor other;
    juce::MemoryBlock mb = chunkOf (other);
    // Changing the first byte breaks the magic. The second call passes only the 8-byte head with
    // no text.
    static_cast<char*> (mb.getData())[0] = 'X';
    p.setStateInformation (mb.getData(), (int) mb.getSize());
    p.setStateInformation (mb.getData(), 8);
    EXPECT_EQ (getParam (p, "mid_unit1_knob3"), 0.9f);
    EXPECT_TRUE (p.firstStateLoad) << "an ignored chunk is not a load";
}

TEST (StateXmlDamage, JunkValuesLoadAsInRangeNumbers)
{
    struct Case
    {
        const char* text;
        // This is the value low_unit1_knob1 must hold, clamped into its 0 to 1 range.
        float expected;
    };
    const Case cases[] = {
        { "nan", 0.0f },
        { "inf", 0.0f },
        { "-inf", 0.0f },
        { "-1e30", 0.0f },
        { "1e30", 1.0f },
        { "1e300", 1.0f },
        { "abc", 0.0f },
        { "0.25xyz", 0.25f },
        { "", 0.0f },
        { "7", 1.0f },
        // Exponents too long for the framework's int arithmetic: infinite or zero, so 0.
        { "1e99999999999", 0.0f },
        { "-1e-99999999999", 0.0f },
        // Never 1 (an exponent that wraps to 0), and NaN however it is spelt: 0.
        { "1e4294967296", 0.0f },
        { "nan(123)", 0.0f },
        { "\xc2\xa0nan", 0.0f },
        { "\xc2\xa0"
          "0.5",
          0.5f },
    };

    for (const auto& c : cases)
    {
        PluginProcessor p;
        auto xml = p.createStateXml();
        xml->setAttribute ("low_unit1_knob1", juce::String (juce::CharPointer_UTF8 (c.text)));
        // The same text goes to the type parameter, which must stay finite and between 0 and 22.
        xml->setAttribute ("low_unit1_fxtype", juce::String (juce::CharPointer_UTF8 (c.text)));
        p.loadStateFromXml (xml.get());
        EXPECT_EQ (getParam (p, "low_unit1_knob1"), c.expected) << "'" << c.text << "'";
        const float type = getParam (p, "low_unit1_fxtype");
        EXPECT_TRUE (std::isfinite (type) && type >= 0.0f && type <= 22.0f) << c.text;
        expectAllInRange (p, c.text);
    }
}

TEST (StateXmlDamage, GuiStateTextsWithoutTheirNumbersLoadAsDefaults)
{
    // A view position needs a finite number at its start, as getBandViewPos reads it; the order,
    // collapse and lock texts need every "_"-separated token to be an integer of at most 9 digits.
    struct Case
    {
        const char* property;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "bandViewPos2", "inf", "0.f" },
        { "bandViewPos2", "-inf", "0.f" },
        { "bandViewPos2", "nan", "0.f" },
        { "bandViewPos2", "1e999", "0.f" },
        { "bandViewPos2", "1e99999999999", "0.f" },
        { "bandViewPos2", "abc", "0.f" },
        { "bandViewPos2", "1e4294967296", "0.f" },
        { "bandViewPos2", "nan(123)", "0.f" },
        { "bandViewPos2", "\xc2\xa0nan", "0.f" },
        { "bandViewPos2", "", "0.f" },
        { "bandViewPos1", "123.457", "123.457" },
        { "bandViewPos1", "-0.5", "-0.5" },
        { "bandViewPos1", "1e-05", "1e-05" },
        { "bandViewPos1", "1e38", "1e38" },
        { "bandViewPos3", "12abc", "12" },
        { "bandViewPos3", "0.f", "0.f" },
        { "fxOrder1", "nan_1_2_3_4", "0_1_2_3_4" },
        { "fxOrder1", "0_1_2_3_inf", "0_1_2_3_4" },
        { "fxOrder1", "0_1_2_3_1e38", "0_1_2_3_4" },
        { "fxOrder1", "0_1_2_3_99999999999", "0_1_2_3_4" },
        { "fxOrder1", "0_1__2_3", "0_1_2_3_4" },
        { "fxOrder1", "0_1_2_3_", "0_1_2_3_4" },
        { "fxOrder1", "", "0_1_2_3_4" },
        { "fxOrder1", "4_3_2_1_0", "4_3_2_1_0" },
        { "fxOrder2", "0_0_0_0_0", "0_0_0_0_0" },
        { "fxOrder3", "1_2", "1_2" },
        { "fxHideStates3", "1_1_1_1_nan", "0_1_1_1_1" },
        { "fxHideStates3", "1_1_1_1_12abc", "0_1_1_1_1" },
        { "fxHideStates2", "1_0_1_0_1", "1_0_1_0_1" },
        { "lockStates", "inf_0_0_0", "0_0_0_0" },
        { "lockStates", "0_0_0_-2147483648", "0_0_0_0" },
        { "lockStates", "1_0_0_1", "1_0_0_1" },
    };

    for (const auto& c : cases)
    {
        PluginProcessor p;
        auto xml = p.createStateXml();
        xml->setAttribute (c.property, juce::String (juce::CharPointer_UTF8 (c.text)));
        p.loadStateFromXml (xml.get());
        const juce::String expected (c.expected);
        // The kept text must show both in the GUI state and in the attribute written by the next
        // save.
        EXPECT_EQ (p.getUiState().getProperty (c.property).toString(), expected) << c.property << "='" << c.text << "'";
        EXPECT_EQ (p.createStateXml()->getStringAttribute (c.property), expected) << c.property << "='" << c.text << "'";
    }

    for (int band = 0; band < 3; ++band)
    {
        PluginProcessor p;
        auto xml = p.createStateXml();
        xml->setAttribute ("bandViewPos" + juce::String (band + 1), "-inf");
        p.loadStateFromXml (xml.get());
        // The numeric reader must also give 0.0, not an infinity, for each band.
        EXPECT_EQ (p.getBandViewPos (band), 0.0);
    }
}

TEST (StateXmlDamage, DeeplyNestedTextIsRefusedWithoutExhaustingTheStack)
{
    PluginProcessor p;
    setParam (p, "high_unit1_knob4", 0.3f);

    std::string utf8;
    // 200000 unclosed "<a>" tags make 600000 bytes of nesting. The text is sent both as pasted
    // text and as a hand-built chunk.
    for (int i = 0; i < 200000; ++i)
        utf8 += "<a>";
    p.loadStateFromXmlText (juce::String (utf8));

    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) utf8.size());
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    p.setStateInformation (out.getData(), (int) out.getDataSize());

    // Both loads are refused, so the value set before stays.
    EXPECT_EQ (getParam (p, "high_unit1_knob4"), 0.3f);
}

namespace
{
    juce::MemoryBlock chunkWithText (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        // The length written is the UTF-8 byte count, so texts with multi-byte characters get the
        // right length.
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // The hostile texts of one surface, built from a valid state whose longest text allowed is
    // maxBytes.
    std::vector<std::pair<std::string, juce::String>> hostileStates (const juce::String& valid, size_t maxBytes)
    {
        using namespace testing_support::hostile;
        std::vector<std::pair<std::string, juce::String>> cases;
        // Each nesting kind appears twice: once unclosed as deep as fits within maxBytes, and once
        // closed at 300 levels.
        for (const auto& n : nestings)
        {
            cases.push_back ({ std::string ("nesting hidden as ") + n.how + " up to the size cap",
                               nestedInside (valid, n, depthWithin (valid, n, maxBytes), false) });
            cases.push_back ({ std::string ("nesting hidden as ") + n.how + ", 300 levels closed",
                               nestedInside (valid, n, 300, true) });
        }
        cases.push_back ({ "60000 levels in comments (720 KB)", nestedInside (valid, nestings[1], 60000, false) });

        // The variable is static, so the 12 MB text is built once and shared by both surfaces.
        static const auto millionNames = withDistinctAttributes (valid, 1000000);
        cases.push_back ({ "a million distinct attribute names (12 MB)", millionNames });
        cases.push_back ({ "distinct attributes up to the size cap",
                           withDistinctAttributes (valid, (int) ((maxBytes - valid.getNumBytesAsUTF8()) / 13)) });
        cases.push_back ({ "an entity from /dev/zero", withDeviceDoctype (valid, false) });
        cases.push_back ({ "a document type from /dev/zero", withDeviceDoctype (valid, true) });
        // Cuts at attribute boundaries are moved into the list, each with its own description.
        for (auto& cut : cutsAtAttributeBoundaries (valid))
            cases.push_back (std::move (cut));
        return cases;
    }
}

// Hostile states through both ways in (host chunk, pasted text): refused before the parser
// could exhaust the stack, the memory or the time, and the state loaded before stays as it was.
// A state cut off inside its element is refused too: loaded, it would set every value after the
// cut to 0. The same nesting a few levels deep is an ordinary state with children and loads.
TEST (StateXmlDamage, HostileStatesAreRefusedAndLeaveTheStateIntact)
{
    PluginProcessor source;
    source.presetName = "Hostile";
    juce::String valid;
    source.getStateAsXmlText (valid);
    // Chunk text carries this declaration, so the chunk surface's budget for the state text is the
    // cap minus the declaration's length.
    const auto header = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");

    struct Surface
    {
        const char* name;
        size_t maxBytes;
        std::function<void (PluginProcessor&, const juce::String&)> load;
    };
    const Surface surfaces[] = {
        { "host chunk", PluginProcessor::maxChunkTextBytes - (size_t) header.length(),
          [&header] (PluginProcessor& p, const juce::String& text) { loadChunk (p, chunkWithText (header + text)); } },
        { "pasted text", PluginProcessor::maxPastedTextBytes,
          [] (PluginProcessor& p, const juce::String& text) { p.loadStateFromXmlText (text); } },
    };

    for (const auto& surface : surfaces)
    {
        PluginProcessor p;
        setSpread (p);
        p.presetName = "Before";
        // The state is snapshotted after spreading and naming, and every refused load must leave
        // it unchanged.
        const auto before = p.createStateXml()->toString();

        for (const auto& [what, text] : hostileStates (valid, surface.maxBytes))
        {
            SCOPED_TRACE (std::string (surface.name) + ": " + what);
            surface.load (p, text);
            // A refused text must not use up the first load.
            EXPECT_TRUE (p.firstStateLoad) << "refused, so not a load";
            EXPECT_EQ (p.createStateXml()->toString(), before);
            expectAllInRange (p, what);
        }

        for (const auto& n : testing_support::hostile::nestings)
        {
            SCOPED_TRACE (std::string (surface.name) + ": three levels as " + n.how);
            PluginProcessor target;
            setSpread (target);
            surface.load (target, testing_support::hostile::nestedInside (valid, n, 3, true));
            // Three closed levels form an ordinary state with children: it loads and brings the
            // source's name with it.
            EXPECT_FALSE (target.firstStateLoad);
            EXPECT_EQ (target.presetName.toString(), "Hostile");
        }
    }
}

// Numbers that are not finite to the one number reader load as missing ones through every way
// in: parameters 0, view positions their default.
TEST (StateXmlDamage, NonFiniteNumbersLoadAsMissingThroughChunkAndText)
{
    // Each text is tried both as a chunk and as pasted text. The state is accepted, but the bad
    // number is treated as missing.
    for (const auto& text : testing_support::hostile::nonFiniteNumberTexts())
    {
        for (const bool asChunk : { true, false })
        {
            SCOPED_TRACE ((asChunk ? "chunk: '" : "text: '") + text.toStdString() + "'");
            PluginProcessor p;
            setParam (p, "mid_unit1_knob3", 0.75f);
            auto xml = p.createStateXml();
            xml->setAttribute ("mid_unit1_knob3", text);
            xml->setAttribute ("bandViewPos3", text);
            if (asChunk)
            {
                juce::MemoryBlock chunk;
                juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
                loadChunk (p, chunk);
            }
            else
            {
                p.loadStateFromXmlText (xml->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()));
            }
            EXPECT_FALSE (p.firstStateLoad);
            // A missing parameter loads as 0, even though 0.75 was set before.
            EXPECT_EQ (getParam (p, "mid_unit1_knob3"), 0.0f);
            // The view position falls back to its default text "0.f".
            EXPECT_EQ (p.getUiState().getProperty ("bandViewPos3").toString(), "0.f");
            expectAllInRange (p, text.toStdString());
        }
    }
}

// A text the state keeps from a chunk or a pasted text (the preset name, the GUI-state texts) is
// bounded: the state saved next, in either form, is far below every load cap, loads back in a
// fresh instance and saves the same bytes again, and holds what was loaded. Names at and beyond
// the bound, in the characters that grow most when written.
TEST (StateXmlDamage, KeptTextsAreBoundedAndTheSavedStateLoadsBack)
{
    using namespace testing_support::longtexts;
    PluginProcessor source;
    setSpread (source);
    // Spread values, saved as header-less single-line text, form the base into which each long
    // text is spliced.
    const auto valid = source.createStateXml()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    // Every value in the reloaded state must match these.
    const auto expectedValues = source.createStateXml();

    struct Surface
    {
        const char* what;
        int largeBytes;
        std::function<void (PluginProcessor&, const juce::String&)> load;
    };
    const Surface surfaces[] = {
        { "chunk", 240 * 1000, [] (PluginProcessor& p, const juce::String& text) { loadChunk (p, chunkAroundText (text)); } },
        { "pasted text", 300 * 1000, [] (PluginProcessor& p, const juce::String& text) { p.loadStateFromXmlText (text); } },
    };

    for (const auto& surface : surfaces)
    {
        std::vector<GuiStateText> cases;
        for (const auto& k : kinds)
            for (const auto& name : nameTexts (k, surface.largeBytes))
                cases.push_back ({ juce::String ("name of ") + k.what + " in " + juce::String (name.getNumBytesAsUTF8()) + " bytes",
                                   "presetName",
                                   name,
                                   {} });
        for (const auto& c : guiStateTexts (surface.largeBytes))
            cases.push_back (c);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (surface.what) + ": " + c.what);
            PluginProcessor loaded;
            surface.load (loaded, withRawAttribute (valid, c.attribute, c.loaded));
            // A long text alone must not cause the state to be refused.
            ASSERT_FALSE (loaded.firstStateLoad) << "the state loads";

            const auto kept = loaded.createStateXml()->getStringAttribute (c.attribute);
            if (c.kept.isEmpty())
                EXPECT_TRUE (isKeptName (kept, c.loaded));
            else
                EXPECT_TRUE (kept == c.kept) << kept.substring (0, 80);

            const auto chunk = chunkOf (loaded);
            // Kept texts are bounded, so the next saved chunk stays under 32 KiB.
            EXPECT_LT (chunk.getSize(), 32u * 1024u) << "a few kilobytes";
            PluginProcessor fresh;
            loadChunk (fresh, chunk);
            ASSERT_FALSE (fresh.firstStateLoad) << "the saved chunk loads";
            // The chunk loaded into the fresh instance must save byte for byte as it was loaded.
            EXPECT_TRUE (chunkOf (fresh) == chunk) << "saved again as it was loaded";

            juce::String text, textAgain;
            loaded.getStateAsXmlText (text);
            PluginProcessor pasted;
            pasted.loadStateFromXmlText (text);
            pasted.getStateAsXmlText (textAgain);
            // The pasted form must also round-trip: saved, pasted into a new instance and saved
            // again, it gives the same text.
            EXPECT_TRUE (textAgain == text) << "the pasted form saved again";

            // Not a refused load's defaults: the name, the GUI state and every value.
            const auto restored = fresh.createStateXml();
            // The fresh instance must hold the kept text and every parameter as saved, not the
            // defaults a refused load would leave.
            EXPECT_TRUE (restored->getStringAttribute (c.attribute) == kept) << "the kept text loads back";
            for (int i = 0; i < 155; ++i)
                ASSERT_EQ (restored->getStringAttribute (source.parameterTable.ids[i]),
                           expectedValues->getStringAttribute (source.parameterTable.ids[i]))
                    << source.parameterTable.ids[i];
        }
    }
}
