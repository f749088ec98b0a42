/*
 * Checks the list of effect units inside a band panel. It covers how the stored order text and
 * hide-state text are parsed, where each unit panel is placed, what a collapse or a drag-and-drop
 * move changes, and where the new order and hide states end up. Bands are built at their base size
 * through makeBand. The panel in slot s sits at y = 1 + s x (176 + 3), and a collapsed unit
 * shrinks to 12. Moves and collapses of lists placed inside a RecordingEditor reach the processor,
 * while a move made outside an editor changes only the list's own order.
 */
#include "GuiTestSupport.h"
#include "PanelTestSupport.h"
#include "ProcessorFixture.h"

#include "gui/panels/strips/BandPanel.h"

using namespace mbfx::gui;

namespace
{
    class UnitListTest : public testing_support::GuiTest
    {
    protected:
        juce::AudioProcessorValueTreeState& tree() { return *processor.getValueTreeState(); }

        // A band panel at its base size 287 x 292: open units 176 high, collapsed ones 12, 3 apart.
        std::unique_ptr<BandPanel> makeBand (int band, const juce::String& order, const juce::String& hide)
        {
            // Every band built here shares the fixture's two meters and passes 0.0 and false for
            // the last two arguments.
            auto panel = std::make_unique<BandPanel> (band, tree(), meters[0], meters[1], order, hide, 0.0, false);
            panel->setSize (287, 292);
            return panel;
        }

        mbfx::shell::PluginProcessor processor;
        // The band panels built in a test refer to these meters, which live as long as the
        // fixture.
        LevelMeter meters[2];
    };

    // These constants predict positions: a unit in slot s is at y = 1 + s x (kOpen + kGap), so
    // slot 2 gives 1 + 2 x 179 = 359.
    constexpr int kOpen = 176, kCollapsed = 12, kGap = 3;
}

TEST_F (UnitListTest, OrderTextsGiveTheOrderTheListShowsAndTheBandEngineReceives)
{
    struct Case
    {
        const char* text;
        UnitOrder order;
    };
    // A text falls back to the default order whenever its first five numbers are not each of 0 to
    // 4 exactly once. The cases cover too few numbers, duplicates, values out of range or past 32
    // bits, negatives, empty fields, letters and quotes.
    const Case cases[] = {
        { "0_1_2_3_4", { 0, 1, 2, 3, 4 } },
        { "4_3_2_1_0", { 4, 3, 2, 1, 0 } },
        { "2_0_4_1_3", { 2, 0, 4, 1, 3 } },
        { "1_0_2_3_4_9", { 1, 0, 2, 3, 4 } }, // numbers beyond the fifth are not read
        // Malformed: the default order, never a slot naming a unit outside the five.
        { "0_1_2_3", { 0, 1, 2, 3, 4 } },
        { "1_2", { 0, 1, 2, 3, 4 } },
        { "0_0_0_0_0", { 0, 1, 2, 3, 4 } },
        { "1000000000_0_0_0_0", { 0, 1, 2, 3, 4 } },
        { "99999999999_1_2_3_4", { 0, 1, 2, 3, 4 } },
        { "0_1_2_3_5", { 0, 1, 2, 3, 4 } },
        { "-1_0_1_2_3", { 0, 1, 2, 3, 4 } },
        { "0_1__2_3", { 0, 1, 2, 3, 4 } },
        { "abc", { 0, 1, 2, 3, 4 } },
        { "a_b_c_d_e", { 0, 1, 2, 3, 4 } },
        { "\"3\"_1_2_0_4", { 0, 1, 2, 3, 4 } }, // a quoted token reads as 0, as the editor splits them
    };

    // Only `other` is added to this editor, and that parent is what lets a move reach the
    // processor further down.
    testing_support::RecordingEditor editor (processor);
    for (const auto& c : cases)
    {
        // From a stored text when the list is built, and from the editor's restore later.
        auto band = makeBand (1, c.text, "0_1_1_1_1");
        // This checks the order parsed from the text given to the constructor.
        EXPECT_EQ (band->getUnitList()->getOrder(), c.order) << c.text;

        // `other` is built with the reverse order, so applying the text has to change it for most
        // cases.
        auto other = makeBand (1, "4_3_2_1_0", "0_1_1_1_1");
        editor.addAndMakeVisible (*other);
        auto* list = other->getUnitList();
        list->applyOrderString (c.text);
        EXPECT_EQ (list->getOrder(), c.order) << c.text;

        // Unit 0 sits in the slot the order gives it.
        int slot = 0;
        // Every expected order holds unit 0 exactly once, so this search stops within the five
        // slots.
        while (c.order[(size_t) slot] != 0)
            ++slot;
        // For example, "2_0_4_1_3" puts unit 0 in slot 1, at y 1 + 179 = 180.
        EXPECT_EQ (list->getUnitPanel (0)->getY(), 1 + slot * (kOpen + kGap)) << c.text;

        // A drop of the top unit on itself stores the order the list shows, which the band
        // engine then holds.
        const auto top = unitDescription (1, list->getOrder (0));
        // Dropping the top unit on itself leaves the order as it is but still stores it. The
        // parsed order then appears both as the processor's order text and in the band engine's
        // slots.
        list->moveUnit (top, top);
        EXPECT_EQ (processor.getFxOrder (1), unitOrderText (c.order)) << c.text;
        auto* engine = processor.getEngine().getBandEngine (1);
        // The engine holds one atomic value per slot, and each slot must match the displayed
        // order.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (engine->effectOrder[k].load(), c.order[(size_t) k]) << c.text << " slot " << k;
    }
}

TEST_F (UnitListTest, AnEmptyOrderTextKeepsTheOrderAndStillRelaysOut)
{
    auto band = makeBand (0, "3_0_1_2_4", "0");
    auto* list = band->getUnitList();
    // Unit 0 is in slot 1 of "3_0_1_2_4", so its y is 1 + 179 = 180.
    EXPECT_EQ (list->getUnitPanel (0)->getY(), 1 + 1 * (kOpen + kGap));

    // A silent collapse shows only after the next layout, which the empty text still runs.
    list->getUnitPanel (0)->collapseArrow.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (list->getUnitPanel (0)->getHeight(), kOpen);
    list->applyOrderString ({});
    EXPECT_EQ (list->getOrder(), (UnitOrder { 3, 0, 1, 2, 4 }));
    EXPECT_EQ (list->getUnitPanel (0)->getHeight(), kCollapsed);
    // The unit is still in slot 1, so only its height changed.
    EXPECT_EQ (list->getUnitPanel (0)->getY(), 1 + kOpen + kGap);
}

TEST_F (UnitListTest, HideStateTextsCollapseTheUnitsTheyName)
{
    struct Case
    {
        const char* text;
        bool collapsed;
    };
    // The first number decides unit 0. A positive number collapses it, even one too large for 32
    // bits. Zero, a negative number or text that is not a number leaves it open.
    const Case cases[] = {
        { "1", true },
        { "0_1_1_1_1", false },
        { "1_0_0_0_0", true },
        { "5_0", true },
        { "-1_1", false },
        { "abc", false },
        { "99999999999", true },
        { "0", false },
    };

    testing_support::RecordingEditor editor (processor);
    for (const auto& c : cases)
    {
        auto band = makeBand (2, "0_1_2_3_4", c.text);
        auto* list = band->getUnitList();
        EXPECT_EQ (list->isUnitCollapsed (0), c.collapsed) << c.text;
        // The list height adds 12 to unit 0's height and four open units. Collapsed, that is 12 +
        // 12 + 4 x 176 = 728, and open it is 12 + 176 + 704 = 892.
        EXPECT_EQ (list->getUnitPanel (0)->getHeight(), c.collapsed ? kCollapsed : kOpen) << c.text;
        // The list: 12 plus each unit's height, the four units without a panel counted open.
        EXPECT_EQ (list->getHeight(), 12 + (c.collapsed ? kCollapsed : kOpen) + 4 * kOpen) << c.text;

        // Applied later, from the opposite state; nothing is written back.
        auto other = makeBand (2, "0_1_2_3_4", c.collapsed ? "0" : "1");
        // The second band sits inside the editor, so any write-back would show in the editor's
        // services.
        editor.addAndMakeVisible (*other);
        other->getUnitList()->applyHideStateString (c.text);
        EXPECT_EQ (other->getUnitList()->isUnitCollapsed (0), c.collapsed) << c.text;
        EXPECT_EQ (other->getUnitList()->getUnitPanel (0)->getHeight(), c.collapsed ? kCollapsed : kOpen) << c.text;
    }
    // Applying hide texts, even in an editor, recorded no hide state.
    EXPECT_TRUE (editor.services.hides.empty());

    // An empty text changes nothing.
    auto band = makeBand (2, "0_1_2_3_4", "1");
    band->getUnitList()->applyHideStateString ({});
    EXPECT_TRUE (band->getUnitList()->isUnitCollapsed (0));
}

TEST_F (UnitListTest, ACollapseClickRelaysOutAndStoresTheBandsHideStates)
{
    testing_support::RecordingEditor editor (processor);
    // The band starts from the processor's stored hide states, so the texts compared later change
    // only through the clicks.
    auto band = makeBand (1, "0_1_2_3_4", processor.getFxHideStates (1));
    editor.addAndMakeVisible (*band);
    auto* unit = band->getUnitList()->getUnitPanel (0);
    EXPECT_EQ (unit->getHeight(), kOpen);

    // sendNotificationSync runs the click handling at once, so the layout and the stored text can
    // be checked straight after.
    unit->collapseArrow.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (unit->getHeight(), kCollapsed);
    EXPECT_EQ (band->getUnitList()->getHeight(), 12 + kCollapsed + 4 * kOpen);
    // Only the first number follows unit 0's arrow; the other four stay 1 in both states.
    EXPECT_EQ (processor.getFxHideStates (1), "1_1_1_1_1");

    unit->collapseArrow.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (unit->getHeight(), kOpen);
    EXPECT_EQ (processor.getFxHideStates (1), "0_1_1_1_1");
}

TEST_F (UnitListTest, MoveUnitInsertsTheDraggedUnitAtTheTargetsSlot)
{
    struct Case
    {
        const char* start;
        const char* target;
        const char* dragged;
        UnitOrder order;
        bool stored;
    };
    // A description is the band's name plus the 1-based unit number. The dragged unit is taken out
    // and put back at the index the target held. For example, low4 (unit 3) dropped on low2 (unit
    // 1, at index 1) turns 0_1_2_3_4 into 0_3_1_2_4.
    const Case cases[] = {
        { "0_1_2_3_4", "low2", "low4", { 0, 3, 1, 2, 4 }, true }, // 3 dropped on 1
        { "0_1_2_3_4", "low3", "low1", { 1, 2, 0, 3, 4 }, true }, // 0 dropped on 2
        { "0_1_2_3_4", "low5", "low1", { 1, 2, 3, 4, 0 }, true },
        { "0_1_2_3_4", "low1", "low5", { 4, 0, 1, 2, 3 }, true },
        { "4_3_2_1_0", "low5", "low1", { 0, 4, 3, 2, 1 }, true },
        { "0_1_2_3_4", "low2", "low2", { 0, 1, 2, 3, 4 }, true },
        // Descriptions of another band or of no unit move nothing.
        { "0_1_2_3_4", "mid2", "low4", { 0, 1, 2, 3, 4 }, false },
        { "0_1_2_3_4", "low2", "high4", { 0, 1, 2, 3, 4 }, false },
        { "0_1_2_3_4", "low6", "low1", { 0, 1, 2, 3, 4 }, false },
        { "0_1_2_3_4", "", "", { 0, 1, 2, 3, 4 }, false },
    };

    testing_support::RecordingEditor editor (processor);
    for (const auto& c : cases)
    {
        // The services are cleared for each case, so the count below covers only this case's move.
        editor.services.clear();
        auto band = makeBand (0, c.start, "0");
        editor.addAndMakeVisible (*band);
        auto* list = band->getUnitList();

        // The target comes first and the dragged unit second.
        list->moveUnit (c.target, c.dragged);
        EXPECT_EQ (list->getOrder(), c.order) << c.target << " <- " << c.dragged;

        const auto& orders = editor.services.orders;
        // A valid move is stored exactly once, even when the order stays the same, as in the
        // self-drop. A rejected move stores nothing.
        ASSERT_EQ (orders.size(), c.stored ? 1u : 0u) << c.target << " <- " << c.dragged;
        if (c.stored)
        {
            EXPECT_EQ (orders[0].band, 0);
            EXPECT_EQ (orders[0].order, std::vector<int> (c.order.begin(), c.order.end()));
        }

        int slot = 0;
        while (c.order[(size_t) slot] != 0)
            ++slot;
        EXPECT_EQ (list->getUnitPanel (0)->getY(), 1 + slot * (kOpen + kGap)) << c.target << " <- " << c.dragged;
    }
}

TEST_F (UnitListTest, OutsideAnEditorAMoveChangesTheOrderButStoresNothing)
{
    auto band = makeBand (0, "0_1_2_3_4", "0");
    band->getUnitList()->moveUnit ("low2", "low4");
    EXPECT_EQ (band->getUnitList()->getOrder(), (UnitOrder { 0, 3, 1, 2, 4 }));
    // Without an editor around the band, the processor keeps its old order text.
    EXPECT_EQ (processor.getFxOrder (0), "0_1_2_3_4");

    // A list outside any band panel keeps its order and simply has nothing to relay out.
    UnitList loose (0, tree(), "0_1_2_3_4", "0");
    // This list is built with no band panel around it. Here low3 (unit 2) is dropped on low1,
    // which is at index 0.
    loose.moveUnit ("low1", "low3");
    EXPECT_EQ (loose.getOrder(), (UnitOrder { 2, 0, 1, 3, 4 }));
}

TEST_F (UnitListTest, HoldsOnePanelForUnitOneWithItsDescription)
{
    const char* const expected[] = { "low1", "mid1", "high1" };
    for (int b = 0; b < 3; ++b)
    {
        // Empty order and hide texts give the default order.
        UnitList list (b, tree(), {}, {});
        // Only unit 1, at index 0, gets a panel; asking for index 1 gives null.
        ASSERT_EQ (list.getNumUnitPanels(), 1);
        EXPECT_EQ (list.getUnitPanel (0)->getDescription(), expected[b]);
        EXPECT_EQ (list.getUnitPanel (1), nullptr);
        EXPECT_TRUE (list.getUnitPanel (0)->isLoading()) << "a unit starts in the loading state";
        EXPECT_EQ (list.getOrder(), defaultUnitOrder);
    }
    EXPECT_EQ (unitDescription (3, 0), "master1");
    // For a band index past the three named bands, the description is only the unit number.
    EXPECT_EQ (unitDescription (7, 2), "3");
}
