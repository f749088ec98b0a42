/*
 * Builds a MainPanel directly from a prepared processor's tree, meters, signal view and preset
 * name, plus GUI-state strings of underscore-separated integers. It checks the panel's layout at
 * two sizes, child stacking, the shared logo look, lock and unit-list parsing, the loading flag,
 * the preset-name binding, the background colour and meter ownership. makePanel defaults to four
 * unlocked strips, the order 0_1_2_3_4 and the hide states 0_1_1_1_1 for every band. Each test
 * overrides only the strings it varies.
 */
#include "EditorTestSupport.h"

#include "gui/panels/editor/MainPanel.h"

using namespace mbfx::gui;

namespace
{
    // A main panel on a processor's tree, meters and view, from the given GUI-state texts.
    class MainPanelTest : public testing_support::GuiTest
    {
    protected:
        std::unique_ptr<MainPanel> makePanel (const juce::String& lockStates = "0_0_0_0",
                                              std::array<juce::String, 3> orders = { "0_1_2_3_4", "0_1_2_3_4", "0_1_2_3_4" },
                                              std::array<juce::String, 3> hideStates = { "0_1_1_1_1", "0_1_1_1_1", "0_1_1_1_1" })
        {
            auto& p = *processor;
            // The panel takes plain arrays, so the std::array arguments are copied into C arrays,
            // and every view position starts at 0. Meters go in index order 0 to 7: the meter test
            // shows that 0 and 1 belong to the master, and band b gets 2b+2 and 2b+3.
            const juce::String orderTexts[3] = { orders[0], orders[1], orders[2] };
            const juce::String hideStateTexts[3] = { hideStates[0], hideStates[1], hideStates[2] };
            const double viewPositions[3] = {};
            return std::make_unique<MainPanel> (*p.getValueTreeState(), p.getMeter (0), p.getMeter (1), p.getMeter (2),
                                                p.getMeter (3), p.getMeter (4), p.getMeter (5), p.getMeter (6),
                                                p.getMeter (7), p.getSignalView(), p.fxOrderTable, orderTexts,
                                                hideStateTexts, viewPositions, p.presetName, lockStates);
        }

        // home is declared before processor, so it is built first and destroyed last, and it
        // exists for the processor's whole lifetime.
        testing_support::ScopedPrivateHome home;
        std::unique_ptr<mbfx::shell::PluginProcessor> processor = testing_support::makePrepared();
    };

    using Rect = juce::Rectangle<int>;

    struct LayoutCase
    {
        int width, height;
        // Each Rect is x, y, width, height in the panel's own coordinates.
        Rect title, topBar, maker, bands[3], crossover, master, modulation;
    };
}

// The layout follows the panel's own size. 1150 x 370 is the worked example of the rules; the
// editor gives the panel 1150 x 348, where the same rules give: top strip 26 (margins 3),
// left column 862 wide with a crossover strip of 48, bands 287 wide, master down to 112.
TEST_F (MainPanelTest, PlacesItsChildrenByTheLayoutRulesAtItsActualSize)
{
    // At 348 high: the labels sit at y 3 with height 20, the bands span 26 to 300 (274 high), and
    // the crossover fills 300 to 348. The top row splits 138 + 909 + 103 = 1150, and three bands
    // of 287 give 861 on the left. The master and modulation panels take the other 289 and stack
    // as 26 + 86 + 236 = 348.
    const LayoutCase cases[] = {
        { 1150, 370, { 0, 4, 138, 19 }, { 138, 4, 909, 19 }, { 1047, 4, 103, 19 }, { { 0, 27, 287, 292 }, { 287, 27, 287, 292 }, { 574, 27, 287, 292 } }, { 0, 319, 861, 51 }, { 861, 27, 289, 93 }, { 861, 120, 289, 250 } },
        { 1150, 348, { 0, 3, 138, 20 }, { 138, 3, 909, 20 }, { 1047, 3, 103, 20 }, { { 0, 26, 287, 274 }, { 287, 26, 287, 274 }, { 574, 26, 287, 274 } }, { 0, 300, 861, 48 }, { 861, 26, 289, 86 }, { 861, 112, 289, 236 } },
    };

    auto panel = makePanel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        panel->setSize (c.width, c.height);

        EXPECT_EQ (panel->getTitleLabel().getBounds(), c.title);
        EXPECT_EQ (panel->getTopBar().getBounds(), c.topBar);
        EXPECT_EQ (panel->getMakerLabel().getBounds(), c.maker);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ (panel->getBandPanel (b)->getBounds(), c.bands[b]) << "band " << b;
        EXPECT_EQ (panel->getCrossoverPanel().getBounds(), c.crossover);
        EXPECT_EQ (panel->getMasterPanel().getBounds(), c.master);
        EXPECT_EQ (panel->getModulationPanel().getBounds(), c.modulation);
    }
}

TEST_F (MainPanelTest, TheEditorGivesItTheAreaAboveTheBottomStrip)
{
    // The processor is moved out so the editor is built from p. The editor is reset first while p
    // is still alive.
    auto p = std::move (processor);
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (p->createEditor()));
    ASSERT_NE (editor, nullptr);

    auto* panel = editor->getMainPanel();
    ASSERT_NE (panel, nullptr);
    // The editor is 1150 × 370 here, so the panel's 348 leaves 22 rows at the bottom for the
    // strip.
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 1150, 348));
    EXPECT_EQ (panel->getMasterPanel().getBounds(), Rect (861, 26, 289, 86));
    EXPECT_EQ (panel->getModulationPanel().getBounds(), Rect (861, 112, 289, 236));

    editor.reset();
}

TEST_F (MainPanelTest, StacksItsChildrenFromTheBandsUpToTheLabels)
{
    auto panel = makePanel();

    // Child index is z-order, with later children drawn on top: the bands sit at the back and the
    // labels in front.
    const juce::Component* expected[] = {
        panel->getBandPanel (0),
        panel->getBandPanel (1),
        panel->getBandPanel (2),
        &panel->getMasterPanel(),
        &panel->getCrossoverPanel(),
        &panel->getModulationPanel(),
        &panel->getTopBar(),
        &panel->getTitleLabel(),
        &panel->getMakerLabel(),
    };

    ASSERT_EQ (panel->getNumChildComponents(), (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        EXPECT_EQ (panel->getChildComponent (i), expected[i]) << "position " << i;
        EXPECT_TRUE (expected[i]->isVisible()) << "position " << i;
    }

    EXPECT_TRUE (panel->isOpaque());
    // The panel must also be a drag-and-drop container.
    EXPECT_NE (dynamic_cast<juce::DragAndDropContainer*> (panel.get()), nullptr);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ (panel->getBandPanel (b)->getBandIndex(), b);
}

TEST_F (MainPanelTest, TitleAndMakerLabelsShareTheLogoLook)
{
    auto panel = makePanel();

    const std::pair<juce::Label*, const char*> labels[] = { { &panel->getTitleLabel(), "VU-ZODOVA2 deza" },
                                                            { &panel->getMakerLabel(), "VI-Razarov" } };
    juce::SharedResourcePointer<LogoLabelLook> logoLook;
    for (const auto& [label, text] : labels)
    {
        EXPECT_EQ (label->getText(), text);
        // Both labels use the single shared look instance, not copies of it.
        EXPECT_EQ (&label->getLookAndFeel(), &logoLook.get());
        EXPECT_FALSE (label->isEditable());
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_TRUE (label->isOpaque());
        // The label background is the same colour the paint test expects for the panel itself.
        EXPECT_EQ (label->findColour (juce::Label::backgroundColourId).getARGB(), 0xff262624u);
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff6a6a6au);
    }

    // The panel and this test hold the look; the panel's release leaves only this one.
    EXPECT_EQ (logoLook.getReferenceCount(), 2);
    panel.reset();
    EXPECT_EQ (logoLook.getReferenceCount(), 1);
}

TEST_F (MainPanelTest, LockStateTextSetsTheStripsLockFlags)
{
    struct Case
    {
        const char* text;
        bool low, mid, high, master;
    };

    const Case cases[] = {
        { "0_1_0_1", false, true, false, true },
        { "1_0_1_0", true, false, true, false },
        { "0_0_0_0", false, false, false, false },
        { "1_1", true, true, false, false }, // a missing number sets no flag
        { "", false, false, false, false },
        { "2_0_0_0_1", true, false, false, false }, // above 0 locks; a fifth number has no strip
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A fresh panel is built for each case, because the lock text is passed only to the
        // constructor.
        auto panel = makePanel (c.text);
        const auto locked = [&panel] (int band) { return panel->getBandPanel (band)->getControls().getLockButton().getToggleState(); };
        EXPECT_EQ (locked (0), c.low);
        EXPECT_EQ (locked (1), c.mid);
        EXPECT_EQ (locked (2), c.high);
        EXPECT_EQ (panel->getMasterPanel().getControls().getLockButton().getToggleState(), c.master);
    }
}

TEST_F (MainPanelTest, ForwardsOrdersAndCollapseStatesToTheBandsUnitLists)
{
    // Band 0 gets the reversed order and the hide text "1", and band 2 gets an empty hide text.
    // Only unit 0's collapse state is checked, so "1" collapses it while "" leaves it expanded.
    auto panel = makePanel ("0_0_0_0", { "4_3_2_1_0", "0_1_2_3_4", "1_0_2_3_4" }, { "1", "0_1_1_1_1", "" });

    const auto order = [&panel] (int band) {
        std::array<int, 5> o {};
        for (int k = 0; k < 5; ++k)
            o[(size_t) k] = panel->getBandPanel (band)->getUnitList()->getOrder (k);
        return o;
    };
    const auto collapsed = [&panel] (int band) { return panel->getBandPanel (band)->getUnitList()->getUnitPanel (0)->isCollapsed(); };

    // Built from the texts it was given, band by band.
    EXPECT_EQ (order (0), (std::array<int, 5> { 4, 3, 2, 1, 0 }));
    EXPECT_EQ (order (1), (std::array<int, 5> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (order (2), (std::array<int, 5> { 1, 0, 2, 3, 4 }));
    EXPECT_TRUE (collapsed (0));
    EXPECT_FALSE (collapsed (1));
    EXPECT_FALSE (collapsed (2));

    // These setters act on one band only. The checks that follow show that bands 0 and 2 keep
    // their own state.
    panel->setBandFxOrder (1, "3_4_0_1_2");
    panel->setBandFxHideStates (2, "1_0_0_0_0");
    EXPECT_EQ (order (1), (std::array<int, 5> { 3, 4, 0, 1, 2 }));
    EXPECT_EQ (order (0), (std::array<int, 5> { 4, 3, 2, 1, 0 })) << "other bands keep theirs";
    EXPECT_TRUE (collapsed (2));
    EXPECT_TRUE (collapsed (0));

    // An empty text keeps what the band has; a band index outside 0..2 does nothing.
    panel->setBandFxOrder (1, "");
    panel->setBandFxHideStates (2, "");
    EXPECT_EQ (order (1), (std::array<int, 5> { 3, 4, 0, 1, 2 }));
    EXPECT_TRUE (collapsed (2));
    // Indices 3 and −1 are outside 0..2. If no band takes the order 1_2_3_4_0, the calls were
    // ignored.
    panel->setBandFxOrder (3, "1_2_3_4_0");
    panel->setBandFxHideStates (-1, "0");
    panel->setBandFxOrder (-1, "1_2_3_4_0");
    for (int b = 0; b < 3; ++b)
        EXPECT_NE (order (b), (std::array<int, 5> { 1, 2, 3, 4, 0 })) << "band " << b;
}

TEST_F (MainPanelTest, LoadingFlagReachesEveryUnitPanelOfTheThreeBands)
{
    auto panel = makePanel();

    // The sequence true, false, true checks that the flag is set, cleared and set again, not just
    // latched.
    for (const bool loading : { true, false, true })
    {
        panel->setLoadingFlag (loading);
        for (int b = 0; b < 3; ++b)
        {
            auto* list = panel->getBandPanel (b)->getUnitList();
            // Each band's list holds exactly one unit panel, so unit 0 is every unit panel.
            ASSERT_EQ (list->getNumUnitPanels(), 1);
            EXPECT_EQ (list->getUnitPanel (0)->isLoading(), loading) << "band " << b;
        }
    }
}

TEST_F (MainPanelTest, TopBarFollowsTheProcessorsPresetName)
{
    auto panel = makePanel();
    EXPECT_EQ (panel->getTopBar().getPresetName().toString(), processor->presetName.toString());

    processor->setPresetName ("Lead");
    EXPECT_EQ (panel->getTopBar().getPresetName().toString(), "Lead");
    // The top bar's name must share the processor's underlying value, not hold a copy of it, so
    // later renames reach it.
    EXPECT_TRUE (panel->getTopBar().getPresetName().refersToSameSourceAs (processor->presetName));
}

TEST_F (MainPanelTest, PaintsItsBackgroundWithTheSchemeColour)
{
    auto panel = makePanel();
    panel->setSize (1150, 348);

    // The panel is drawn to an image without being on screen, and two points not covered by any
    // child are sampled.
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    // Above the title label and above the crossover's frame.
    for (const auto& point : { juce::Point<int> (1, 1), juce::Point<int> (400, 300) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), 0xff262624u) << point.toString();
}

TEST_F (MainPanelTest, EachBandAndTheMasterShowTheirMeterPairWithItsOwnThread)
{
    auto panel = makePanel();
    panel->setSize (1150, 348);

    struct Case
    {
        StereoLevelMeter* unit;
        int leftMeter, rightMeter;
    };
    const Case cases[] = {
        { &panel->getBandPanel (0)->getControls().getMeterUnit(), 2, 3 },
        { &panel->getBandPanel (1)->getControls().getMeterUnit(), 4, 5 },
        { &panel->getBandPanel (2)->getControls().getMeterUnit(), 6, 7 },
        { &panel->getMasterPanel().getControls().getMeterUnit(), 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.leftMeter);
        EXPECT_EQ (processor->getMeter (c.leftMeter).getParentComponent(), c.unit);
        EXPECT_EQ (processor->getMeter (c.rightMeter).getParentComponent(), c.unit);
        EXPECT_TRUE (c.unit->isVisible());
        EXPECT_FALSE (c.unit->getBounds().isEmpty());
        EXPECT_EQ (c.unit->getThread().getThreadName(), "Meter Thread");
        // Each meter thread starts only once its unit is shown on the desktop.
        EXPECT_FALSE (c.unit->getThread().isThreadRunning()) << "not on screen";
    }

    // On screen every pair runs its thread with its two meters.
    if (testing_support::hasDisplay())
    {
        testing_support::showOnDesktop (*panel);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.leftMeter);
            EXPECT_TRUE (testing_support::pumpUntil ([&] { return c.unit->getThread().isThreadRunning(); }));
            // Three clients per thread: the gate and the pair's two meters.
            EXPECT_EQ (c.unit->getThread().getNumClients(), 3) << "the gate and the two meters";
        }
    }

    // Closing stops every thread; the meters stay with the processor.
    panel.reset();
    // Destroying the panel detaches every meter, so all eight are left without a parent but still
    // owned by the processor.
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ (processor->getMeter (m).getParentComponent(), nullptr) << "meter " << m;
}
