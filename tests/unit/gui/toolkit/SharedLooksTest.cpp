/*
 * Checks that every look class in the toolkit exists once per process through
 * juce::SharedResourcePointer and resolves fonts through the base look's typefaces. A second typed
 * suite covers the knob looks that hold a reference on the shared centre-snap names while any
 * instance of the look lives. The look is built on the first pointer, freed on the last release
 * and rebuilt by the next pointer. Two plain tests pin the mod-depth knob's source-tag digits and
 * the EQ label's icon bounds.
 */
#include "GuiTestSupport.h"

#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/IconButtonLooks.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/ScrollbarAndComboBoxLooks.h"

#include <type_traits>

using namespace mbfx::gui;

namespace
{
    template<typename Look>
    class SharedLookTest : public testing_support::GuiTest
    {
    };

    using AllLooks = ::testing::Types<BaseLook, InfoIconLook, TooltipLabelLook, LogoLabelLook, PresetButtonLook,
                                      FlatButtonLook, SectionLabelLook, LockButtonLook, BandButtonLook,
                                      BandKnobLook, CrossoverKnobLook, CrossoverLabelLook, ScrollbarLook,
                                      ComboBoxLook, CollapseArrowLook, ArrowButtonLook, PowerButtonLook,
                                      RandomClearButtonLook, MenuButtonLook, UnitButtonLook, UnitKnobLook,
                                      ModDepthKnobLook, MixSliderLook, SliderLabelLook, SmoothingSliderLook,
                                      LfoOptionButtonLook, WaveformButtonLook, ModSelectorButtonLook,
                                      MacroKnobLook, EqKnobLook, EqLabelLook>;

    TYPED_TEST_SUITE (SharedLookTest, AllLooks);

    template<typename Look>
    class CentreSnapLookTest : public testing_support::GuiTest
    {
    };

    using CentreSnapLooks = ::testing::Types<UnitKnobLook, MacroKnobLook, EqKnobLook>;
    TYPED_TEST_SUITE (CentreSnapLookTest, CentreSnapLooks);
}

TYPED_TEST (SharedLookTest, OneInstancePerProcessWithTheBaseTypefaces)
{
    // Any type added to AllLooks that does not derive from BaseLook fails here at compile time
    // rather than at run time.
    static_assert (std::is_base_of_v<BaseLook, TypeParam>);

    // The fixture itself holds the base look.
    const int heldElsewhere = std::is_same_v<TypeParam, BaseLook> ? 1 : 0;

    {
        juce::SharedResourcePointer<TypeParam> first, second, third;
        EXPECT_EQ (&first.get(), &second.get());
        EXPECT_EQ (&first.get(), &third.get());
        EXPECT_EQ (first.getReferenceCount(), heldElsewhere + 3);

        // A bold "Numb" font must resolve to Open Sans, while a name the look does not map, such
        // as "Caption", still gets a typeface whose style reads "SemiBold".
        const auto digits = first->getTypefaceForFont (juce::Font ("Numb", 12.0f, juce::Font::bold));
        EXPECT_EQ (digits->getName(), "Open Sans");
        const auto fallback = first->getTypefaceForFont (juce::Font ("Caption", 12.0f, juce::Font::bold));
        EXPECT_EQ (fallback->getStyle(), "SemiBold");
    }

    juce::SharedResourcePointer<TypeParam> again;
    EXPECT_EQ (again.getReferenceCount(), heldElsewhere + 1);
}

TYPED_TEST (CentreSnapLookTest, HoldsTheCentreSnapNamesWhileItLives)
{
    juce::SharedResourcePointer<CentreSnapKnobNames> names;
    ASSERT_EQ (names.getReferenceCount(), 1);

    {
        // Two effect-unit panels and an LFO panel, say.
        juce::SharedResourcePointer<TypeParam> first;
        // Only the first live instance of the look takes a reference on the names, so the count
        // goes from 1 to 2.
        EXPECT_EQ (names.getReferenceCount(), 2);

        {
            juce::SharedResourcePointer<TypeParam> second, third;
            // Further pointers share that instance and add no reference; the count stays 2 until
            // the last of them is released.
            EXPECT_EQ (names.getReferenceCount(), 2);
        }

        EXPECT_EQ (names.getReferenceCount(), 2);
    }

    // The last release deleted the look, and with it its reference.
    EXPECT_EQ (names.getReferenceCount(), 1);

    // A look rebuilt after the last release takes the reference again.
    juce::SharedResourcePointer<TypeParam> rebuilt;
    EXPECT_EQ (names.getReferenceCount(), 2);
}

TEST (ModDepthKnobLook, ShowsTheSourceNumberOfKnownTagsOnly)
{
    juce::SharedResourcePointer<ModDepthKnobLook> look;
    EXPECT_FLOAT_EQ (look->ringInnerProportion, 0.72f);

    // Only the tags L1 to L4, E1 and E2, and M1 to M4 give a digit. Lower case, a trailing space,
    // E3 or an empty tag give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        { "L1", "1" },
        { "L2", "2" },
        { "L3", "3" },
        { "L4", "4" },
        { "E1", "1" },
        { "E2", "2" },
        { "M1", "1" },
        { "M2", "2" },
        { "M3", "3" },
        { "M4", "4" },
        { "-", "" },
        { "", "" },
        { "l1", "" },
        { "E3", "" },
        { "L1 ", "" },
    };

    for (const auto& [tag, digit] : cases)
        EXPECT_EQ (look->digitForSource (tag), digit) << "\"" << tag << "\"";
}

TEST (EqLabelLook, BuildsTheForkAndPeakIcons)
{
    juce::SharedResourcePointer<EqLabelLook> look;

    EXPECT_EQ (look->forkIcon.getBounds(), juce::Rectangle<float> (40.0f, 10.5f, 20.0f, 9.0f));

    // The peak icon spans x from -10 to 110, reaching past the fork icon's 40 to 60 on both sides.
    const auto peak = look->peakIcon.getBounds();
    EXPECT_FLOAT_EQ (peak.getX(), -10.0f);
    EXPECT_FLOAT_EQ (peak.getRight(), 110.0f);
}
