// The whole editor as it opens, drawn into an image with no display, against the sample-point
// table worked out from the layout rules at the size it opened at (tests/support).

#include "EditorSampleTable.h"
#include "EditorTestSupport.h"

#include "core/ParameterIds.h"

namespace
{
    namespace view = testing_support::editor_view;
    using Ids = mbfx::core::ParameterIds;

    class EditorViewBase : public testing_support::EditorTest
    {
    protected:
        // The stored scale in the settings file, the stored unit types in the processor, then the
        // editor, as a host opens it.
        void openAtStoredScale (int scale)
        {
            testing_support::writeSettings ({ { "window_scalefactor", (double) scale } });
            processor = testing_support::makePrepared();
            for (int band = 0; band < 3; ++band)
                testing_support::setParam (*processor, Ids::unitControl (band, 0, Ids::UnitControl::effectType),
                                           (float) view::kStoredTypes[band]);
            openEditor();

            // The modulation section's selector follows "mod_wndwsel" by an asynchronous click.
            ASSERT_TRUE (testing_support::drainMessages());
        }
    };

    class EditorViewTest : public EditorViewBase, public ::testing::WithParamInterface<int>
    {};
    class EditorViewTableTest : public EditorViewBase
    {};
}

TEST_P (EditorViewTest, ShowsTheSampleTableOfItsSize)
{
    const int scale = GetParam();
    openAtStoredScale (scale);
    ASSERT_EQ (editor->getWidth(), mbfx::gui::PluginEditor::baseWidth * scale);
    ASSERT_EQ (editor->getHeight(), mbfx::gui::PluginEditor::baseHeight * scale);

    const auto table = view::expectedView (editor->getWidth(), editor->getHeight());
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), editor->getWidth());

    const auto wrong = view::mismatches (image, table);
    EXPECT_TRUE (wrong.empty()) << wrong.size() << " of " << table.points.size() + table.areas.size()
                                << " entries differ:" << view::joined (wrong);
}

// The table itself catches what it is meant to catch: a band painted over, a meter that is lit,
// a unit of another type, text that is missing, another modulation window selected.
TEST_F (EditorViewTableTest, RejectsAlteredViews)
{
    openAtStoredScale (1);
    const auto table = view::expectedView (editor->getWidth(), editor->getHeight());
    const auto m = view::rules::main (view::rules::editor (editor->getWidth(), editor->getHeight()).main);

    const auto snapshot = [this] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); };
    const auto contains = [] (const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of (lines.begin(), lines.end(), [&] (const std::string& l) { return l.find (part) != std::string::npos; });
    };

    ASSERT_TRUE (view::mismatches (snapshot(), table).empty());

    {
        auto image = snapshot();
        juce::Graphics (image).fillRect (m.bands[1]); // black over the mid band
        const auto wrong = view::mismatches (image, table);
        EXPECT_TRUE (contains (wrong, "mid band: strip fill")) << view::joined (wrong);
        EXPECT_TRUE (contains (wrong, "mid band: accent")) << view::joined (wrong);
        EXPECT_FALSE (contains (wrong, "low band")) << view::joined (wrong);
    }
    {
        auto image = snapshot();
        juce::Graphics g (image);
        g.setColour (juce::Colour (view::kLogoText));
        g.fillRect (m.title); // the title label flooded with its text colour
        const auto wrong = view::mismatches (image, table);
        EXPECT_TRUE (contains (wrong, "title label")) << view::joined (wrong);
    }

    {
        auto image = snapshot();
        juce::Graphics (image).fillRect (m.modulation); // black over the modulation section
        const auto wrong = view::mismatches (image, table);
        for (const auto* part : { "modulation: background", "modulation: frame", "modulation: caption",
                                  "modulation: \"L1\" on", "modulation: signal view background" })
            EXPECT_TRUE (contains (wrong, part)) << part << view::joined (wrong);
        EXPECT_FALSE (contains (wrong, "master")) << view::joined (wrong);
    }
    {
        // A trace stroked through the plot in its colour.
        auto image = snapshot();
        juce::Graphics g (image);
        g.setColour (juce::Colour (view::kLfoTrace));
        const auto plot = view::rules::traceAreasInEditor (editor->getWidth(), editor->getHeight()).aboveSilence;
        g.fillRect (plot.withHeight (3).withY (plot.getCentreY()));
        const auto wrong = view::mismatches (image, table);
        EXPECT_TRUE (contains (wrong, "modulation: no trace before capture")) << view::joined (wrong);
    }

    // "E1" selected from the host: "L1" goes off and "E1" on.
    testing_support::setParam (*processor, Ids::modulationWindow(), 4.0f);
    ASSERT_TRUE (testing_support::drainMessages());
    {
        const auto wrong = view::mismatches (snapshot(), table);
        EXPECT_TRUE (contains (wrong, "modulation: \"L1\" on")) << view::joined (wrong);
        EXPECT_TRUE (contains (wrong, "modulation: \"E1\" off")) << view::joined (wrong);
    }
    testing_support::setParam (*processor, Ids::modulationWindow(), 0.0f);
    ASSERT_TRUE (testing_support::drainMessages());
    ASSERT_TRUE (view::mismatches (snapshot(), table).empty()) << view::joined (view::mismatches (snapshot(), table));

    // The low unit switched to the mid unit's type shows the mid accent where only its own may be.
    testing_support::setParam (*processor, Ids::unitControl (0, 0, Ids::UnitControl::effectType),
                               (float) view::kStoredTypes[1]);
    const auto wrong = view::mismatches (snapshot(), table);
    EXPECT_TRUE (contains (wrong, "low band: accent of the stored type")) << view::joined (wrong);
    EXPECT_TRUE (contains (wrong, "low band: no other band's accent")) << view::joined (wrong);
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorViewTest, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& p) { return "At" + std::to_string (p.param) + "x"; });
