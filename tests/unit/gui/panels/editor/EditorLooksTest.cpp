#include "EditorTestSupport.h"

using namespace mbfx::gui;

// Every look kind exists once per process: two open editors (two plug-in instances) share the
// same instances, the default look stays installed while any editor is open, and the last
// editor to close uninstalls it before the look goes.
namespace
{
    struct CloseOrder
    {
        const char* name;
        int first, second;
    };

    class EditorLooksTest : public ::testing::TestWithParam<CloseOrder>
    {
    protected:
        void SetUp() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            for (auto& p : processors)
                p = testing_support::makePrepared();
        }

        void TearDown() override
        {
            for (auto& e : editors)
                e.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }

        std::unique_ptr<PluginEditor> open (int i)
        {
            return std::unique_ptr<PluginEditor> (dynamic_cast<PluginEditor*> (processors[i]->createEditor()));
        }

        template<typename Look>
        static int holders()
        {
            // The probe itself is one holder (and would create the look if there were none).
            return juce::SharedResourcePointer<Look>().getReferenceCount() - 1;
        }

        const juce::ScopedJuceInitialiser_GUI gui;
        const testing_support::ScopedPrivateHome home;
        std::unique_ptr<mbfx::shell::PluginProcessor> processors[2];
        std::unique_ptr<PluginEditor> editors[2];
    };
}

TEST_P (EditorLooksTest, TwoEditorsShareTheLooksAndTheLastOneToCloseUninstallsTheDefault)
{
    const auto order = GetParam();
    testing_support::AssertionLog log;

    editors[0] = open (0);
    editors[1] = open (1);
    ASSERT_NE (editors[0], nullptr);
    ASSERT_NE (editors[1], nullptr);

    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    ASSERT_NE (dynamic_cast<BaseLook*> (&defaultLook), nullptr);

    // Plain pointers: a weak reference would itself count as a use of the look when it goes.
    const auto* base = &defaultLook;
    EXPECT_EQ (&editors[1]->getInfoLabel().getLookAndFeel(), &editors[0]->getInfoLabel().getLookAndFeel());
    EXPECT_EQ (&editors[1]->getTooltipLine().getLookAndFeel(), &editors[0]->getTooltipLine().getLookAndFeel());
    EXPECT_EQ (&editors[1]->getMainPanel()->getMakerLabel().getLookAndFeel(),
               &editors[0]->getMainPanel()->getTitleLabel().getLookAndFeel());
    EXPECT_EQ (holders<BaseLook>(), 2);
    EXPECT_EQ (holders<InfoIconLook>(), 2);
    EXPECT_EQ (holders<TooltipLabelLook>(), 2);
    EXPECT_EQ (holders<LogoLabelLook>(), 2);

    editors[order.first].reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), base) << "the other editor keeps it";
    EXPECT_EQ (holders<BaseLook>(), 1);
    EXPECT_EQ (holders<InfoIconLook>(), 1);
    EXPECT_EQ (holders<LogoLabelLook>(), 1);

    // The last release deletes each look: a new holder finds none and builds its own.
    editors[order.second].reset();
    EXPECT_EQ (dynamic_cast<BaseLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the default look is the framework's again";
    EXPECT_EQ (holders<BaseLook>(), 0);
    EXPECT_EQ (holders<InfoIconLook>(), 0);
    EXPECT_EQ (holders<TooltipLabelLook>(), 0);
    EXPECT_EQ (holders<LogoLabelLook>(), 0);
    // The colour scheme stays with the two processors' signal views, which outlive the editors.
    EXPECT_EQ (holders<ColourScheme>(), 2);

    EXPECT_TRUE (log.assertions.isEmpty()) << log.assertions.joinIntoString ("\n");

    // Opening again builds the looks afresh.
    editors[0] = open (0);
    EXPECT_NE (dynamic_cast<BaseLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (holders<BaseLook>(), 1);

    // Once the editor and both processors are gone, the scheme goes with its last holder.
    editors[0].reset();
    for (auto& p : processors)
        p.reset();
    EXPECT_EQ (holders<ColourScheme>(), 0);
}

INSTANTIATE_TEST_SUITE_P (Orders, EditorLooksTest,
                          ::testing::Values (CloseOrder { "FirstOpenedClosesFirst", 0, 1 },
                                             CloseOrder { "LastOpenedClosesFirst", 1, 0 }),
                          [] (const ::testing::TestParamInfo<CloseOrder>& p) { return std::string (p.param.name); });
