#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// What the whole editor must show, worked out from its layout rules at the size it has, with no
// captured image behind it: colours at sample points (flat fills, where any stray or missing
// paint shows) and colours that must appear inside a rectangle (text, icons, the units' accent).
// The headless editor test and the host test under a real window run the same table.
//
// Sections add entries in their own function below.
namespace testing_support::editor_view
{
    // The effect type stored for unit 1 of the low, mid and high band before the editor opens:
    // one of the Delay, Filter and Dynamics groups, so each band shows a different accent.
    constexpr int kStoredTypes[3] = { 1, 8, 19 };

    // The accent of an effect type's group; any other index is the idle grey.
    inline juce::uint32 accentOfType (int type)
    {
        if (type >= 1 && type <= 5)
            return 0xff3cb37a; // Delay
        if (type >= 6 && type <= 9)
            return 0xff1781c7; // Filter
        if (type >= 10 && type <= 13)
            return 0xffee7800; // ModFx
        if (type >= 14 && type <= 15)
            return 0xfff09199; // Shifter
        if (type >= 16 && type <= 18)
            return 0xffffdc00; // Nonlinear
        if (type >= 19 && type <= 21)
            return 0xffea5550; // Dynamics
        if (type == 22)
            return 0xffbbdbf3; // Reverb
        return 0xff707070;
    }

    // Colours the table refers to.
    constexpr juce::uint32 kBackground = 0xff262624;  // scheme 0: editor, main panel, panel surrounds
    constexpr juce::uint32 kStrip = 0xff4b4b48;       // scheme 1: band and master strips
    constexpr juce::uint32 kKnobArea = 0xff3c3c3c;    // scheme 2 darkened by 0.8333333
    constexpr juce::uint32 kMeterPair = 0xff3c3c3c;   // scheme 2 darkened by 0.2
    constexpr juce::uint32 kMeterDark = 0xff423f3f;   // a segment that is not lit
    constexpr juce::uint32 kUnitList = 0xff1a1a19;    // scheme 4
    constexpr juce::uint32 kLogoText = 0xff6a6a6a;    // title and maker labels
    constexpr juce::uint32 kSectionText = 0xffffffff; // band titles and "Master": the default look's label text
    constexpr juce::uint32 kTopBarText = 0xffa9a9a9;  // top-bar button text when not pressed
    constexpr juce::uint32 kInfoIcon = 0xffcccccc;
    constexpr juce::uint32 kModFrame = kStrip;             // scheme 1: the modulation section's frame
    constexpr juce::uint32 kModBackground = kUnitList;     // scheme 4: around the frame
    constexpr juce::uint32 kSignalBackground = 0xff2a2a2a; // scheme 4 brightened by 0.08: the signal view
    constexpr juce::uint32 kLfoOn = 0xff71cbce;            // scheme 15 brightened by 0.8: "L1" toggled on
    constexpr juce::uint32 kSelectorSurround = 0xff202020; // around a selector's caption, in its strip when off
    constexpr juce::uint32 kLfoTrace = 0xff78ced0;         // scheme 15 brightened by 0.9: the trace's centre

    // How far a trace pixel may lie from kLfoTrace in each of red, green and blue: the stroke is
    // thin and smoothed, and the gradient fades away from the middle. The view's grey lies
    // further off than this in every channel.
    constexpr int kTraceTolerance = 48;

    // One pixel that must hold one colour.
    struct ColourAt
    {
        std::string name;
        juce::Point<int> point;
        juce::uint32 argb;
    };

    // A colour that must cover at least minPixels pixels of area (text, an icon, an arc) but
    // no more than maxShare of it (a label flooded with its text colour shows no text); with
    // minPixels 0 and maxShare 0 the colour must not appear at all. A pixel counts when each of
    // red, green and blue lies within tolerance of the colour's: the inside of a small glyph's
    // stroke is rarely covered whole.
    struct ColourIn
    {
        std::string name;
        juce::Rectangle<int> area;
        juce::uint32 argb;
        int minPixels;
        float maxShare;
        int tolerance = 0;
    };

    struct Table
    {
        std::vector<ColourAt> points;
        std::vector<ColourIn> areas;
    };

    //==============================================================================
    // The layout rules, written out once more for the test: trunc truncates toward zero and
    // products are single precision, as in the editor.
    namespace rules
    {
        inline int trunc (float v) { return (int) v; }

        // The nearest integer, halves to even.
        inline int nearest (float v) { return (int) std::nearbyint (v); }

        // Rounds x, y, width and height each to the nearest integer.
        inline juce::Rectangle<int> rounded (juce::Rectangle<float> r)
        {
            return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()),
                     juce::roundToInt (r.getHeight()) };
        }

        struct EditorLayout
        {
            juce::Rectangle<int> main, bottom, icon, tooltip;
        };

        inline EditorLayout editor (int w, int h)
        {
            EditorLayout l;
            const int d = std::min (trunc ((float) h * 0.061f), h);
            l.bottom = { 0, h - d, w, d };
            l.main = { 0, 0, w, h - d };
            const int e = trunc ((float) d * 0.185f);
            auto icon = juce::Rectangle<int> (0, h - d, trunc ((float) w * 0.1f), d).reduced (e);
            const int side = icon.getHeight();
            l.icon = { std::max (trunc ((float) w * 0.008f), 1), icon.getY(), side, side };
            l.tooltip = { l.icon.getX() + side + std::max (trunc ((float) side * 0.5f), 1), icon.getY(),
                          std::max (trunc ((float) w * 0.7f), 0), side };
            return l;
        }

        struct MainLayout
        {
            juce::Rectangle<int> topMargin, title, maker, topBar, bands[3], master, crossover, modulation;
        };

        inline MainLayout main (juce::Rectangle<int> area)
        {
            MainLayout l;
            const int w = area.getWidth(), h = area.getHeight();
            auto a = juce::Rectangle<int> (0, 0, w, h);
            auto top = a.removeFromTop (trunc ((float) h * 0.075f));
            auto left = a.removeFromLeft (trunc ((float) w * 0.75f));
            l.crossover = left.removeFromBottom (trunc ((float) left.getHeight() * 0.15f));
            const int bw = std::max (0, trunc ((float) w * 0.25f));
            for (int i = 0; i < 3; ++i)
                l.bands[i] = { left.getX() + i * bw, left.getY(), bw, left.getHeight() };
            const int x1 = l.bands[2].getRight(), y1 = l.bands[0].getY();
            const int x2 = a.getRight(), y2 = trunc ((float) a.getHeight() * 0.35f);
            l.master = { std::min (x1, x2), std::min (y1, y2), std::abs (x2 - x1), std::abs (y2 - y1) };
            l.modulation = { l.master.getX(), l.master.getBottom(), l.master.getWidth(),
                             std::max (0, l.crossover.getBottom() - l.master.getBottom()) };
            const int k = trunc ((float) top.getHeight() * 0.15f);
            l.topMargin = top.withHeight (k);
            top = top.withTrimmedTop (k).withTrimmedBottom (k);
            l.title = top.removeFromLeft (trunc ((float) top.getWidth() * 0.12f));
            l.maker = top.removeFromRight (trunc ((float) l.title.getWidth() * 0.75f));
            l.topBar = top;

            const auto origin = area.getPosition();
            for (auto* r : { &l.topMargin, &l.title, &l.maker, &l.topBar, &l.bands[0], &l.bands[1], &l.bands[2],
                             &l.master, &l.crossover, &l.modulation })
                *r += origin;
            return l;
        }

        // The band and master panels share these steps: the rounded background, the frame under
        // the strip and the strip's rectangle.
        struct SectionLayout
        {
            juce::Rectangle<float> background, frame;
            juce::Rectangle<int> strip;
        };

        inline SectionLayout section (int w, int h)
        {
            SectionLayout l;
            const float a = juce::jlimit (1.0f, 3.0f, (float) w * 0.005f);
            const float b = juce::jlimit (1.0f, 3.5f, a * 1.5f);
            l.background = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (a, b);
            const float c = juce::jlimit (1.3f, 3.5f, l.background.getWidth() * 0.009f);
            l.frame = l.background.reduced (c, c);
            const float d = std::min (l.frame.getHeight(), l.frame.getWidth() * 0.29f);
            l.frame.removeFromTop (d);
            auto strip = rounded (l.background.withBottom (l.frame.getY()));
            l.strip = strip.reduced (std::max (1, trunc ((float) strip.getHeight() * 0.05f)));
            return l;
        }

        // The unit list's viewport inside a band panel, and the first unit's height when open.
        struct UnitListLayout
        {
            juce::Rectangle<int> viewport;
            int openHeight;
        };

        inline UnitListLayout unitList (const SectionLayout& band)
        {
            auto v = rounded (band.frame);
            v = v.withTrimmedTop (3).withTrimmedBottom (5).withTrimmedLeft (1).withTrimmedRight (1);
            return { v, std::max (0, trunc ((float) v.getHeight() * 0.91f)) };
        }

        struct StripLayout
        {
            juce::Rectangle<int> meter, knobArea, title;
            int knobTop; // first row of the knobs inside the knob area
        };

        // The band strip (knobShare 0.225, titleShare 0.33) and the master strip (0.265, 0.253)
        // differ only in these shares.
        inline StripLayout strip (int w, int h, float titleShare)
        {
            StripLayout l;
            auto a = juce::Rectangle<int> (0, 0, w, h).reduced (1);
            l.meter = a.removeFromRight (trunc ((float) a.getWidth() * 0.15f));
            auto b = a.removeFromTop (trunc ((float) a.getHeight() * 0.27f));
            l.knobArea = a;
            const int t = std::max (1, trunc ((float) b.getHeight() * 0.21f));
            l.knobTop = l.knobArea.getY() + std::min (l.knobArea.getHeight(), t);
            b = b.withTrimmedBottom (trunc ((float) b.getHeight() * 0.1f));
            b.setY (b.getY() / 2);
            b = b.withTrimmedBottom (1);
            l.title = b.removeFromLeft (trunc ((float) b.getWidth() * titleShare));
            l.meter = l.meter.withTrimmedTop (trunc ((float) l.meter.getHeight() * 0.135f));
            return l;
        }

        // The two meters of a pair inside its rectangle (local to the pair).
        struct MeterPairLayout
        {
            juce::Rectangle<int> left, right;
        };

        inline MeterPairLayout meterPair (int w, int h)
        {
            const int aw = std::max (0, w - 2), ah = std::max (0, h - 2);
            const int split = trunc (0.53f * (float) aw);
            return { { 1, 1, aw - split, ah }, { 1 + split, 1, aw - split, ah } };
        }

        // A row of a silent meter (local to the meter) that lies wholly inside a dark segment,
        // clear of the separator lines; -1 when the meter is too short to have one.
        inline int darkSegmentRow (int meterHeight)
        {
            const float e = (float) (meterHeight - 1) / 16.0f;
            for (int k = 1; k <= 16; ++k)
            {
                const float top = (float) (meterHeight - 1) - (float) k * e;
                const int row = (int) std::ceil (top + 1.0f);
                if ((float) row + 1.0f <= top + e - 1.0f)
                    return row;
            }
            return -1;
        }

        // The modulation section (local to it): frame, tab area, the display area shared by the
        // signal display and the macro panel, the caption and the shown selector buttons.
        struct ModulationLayout
        {
            juce::Rectangle<float> frame, tab;
            juce::Rectangle<int> display, label, lfoSelector, envelopeSelector;
        };

        inline ModulationLayout modulation (int w, int h)
        {
            ModulationLayout l;
            const float fw = (float) w, fh = (float) h;
            const float bx = juce::jlimit (1.0f, 3.0f, 0.005f * fw);
            const float by = juce::jlimit (1.0f, 3.5f, 1.5f * bx);
            l.frame = juce::Rectangle<float> (0.0f, 0.0f, fw, fh).reduced (bx, by);

            l.tab = l.frame.reduced (juce::jlimit (1.3f, 3.5f, l.frame.getWidth() * 0.009f));
            l.tab.removeFromTop (std::min (l.tab.getHeight(), l.tab.getWidth() * 0.086f));
            l.tab.setBottom (0.75f * fh);

            const int m = std::max (1, trunc (0.015f * fw));
            const int top = trunc (l.tab.getBottom() + (float) m), bottom = trunc (0.98f * fh);
            l.display = { nearest (l.tab.getX()), top, nearest (l.tab.getWidth()), std::max (0, bottom - top) };

            const int lx = trunc (0.023f * fw);
            l.label = { lx, trunc (0.025f * fh), trunc (0.14f * (fw - (float) (2 * lx))), trunc (0.07f * fh) };

            const int left = l.label.getRight() + trunc (0.1f * (float) l.label.getWidth());
            const int stripTop = trunc (0.028f * fh);
            const int stripBottom = trunc (l.tab.getY() - (float) trunc (0.02f * fh));
            const juce::Rectangle<int> strip (left, stripTop, std::max (0, trunc (0.945f * fw) - left),
                                              std::max (0, stripBottom - stripTop));
            l.lfoSelector = { strip.getX(), strip.getY(), std::max (0, trunc (0.1f * (float) strip.getWidth())),
                              strip.getHeight() };
            const auto handle = l.lfoSelector.translated (l.lfoSelector.getWidth() + 1, 0);
            l.envelopeSelector = handle.translated (handle.getWidth() + trunc (0.3f * (float) handle.getWidth()), 0);
            return l;
        }

        // The signal view inside the display panel (local to the display area), and its plot
        // (local to the view).
        inline juce::Rectangle<int> signalView (juce::Rectangle<int> display)
        {
            const auto outer = juce::Rectangle<float> (0.0f, 0.0f, (float) display.getWidth(), (float) display.getHeight())
                                   .reduced (1.0f);
            const auto inner = outer.reduced (std::max (1.0f, outer.getWidth() * 0.012f));
            return rounded (inner.reduced (1.0f));
        }

        inline juce::Rectangle<float> signalPlot (juce::Rectangle<int> view)
        {
            const float h = (float) view.getHeight();
            return juce::Rectangle<float> (0.0f, 0.0f, (float) view.getWidth(), h).reduced (0.1f * h);
        }

        // Where a trace may lie (local to the view): the plot, with the half line width the stroke
        // reaches beyond it and a pixel of smoothing.
        inline juce::Rectangle<int> traceReach (juce::Rectangle<int> view)
        {
            const auto plot = signalPlot (view);
            const float reach = 0.5f * juce::jlimit (1.0f, 4.5f, plot.getHeight() * 0.035f) + 1.0f;
            return plot.expanded (reach).getSmallestIntegerContainer().getIntersection (view.withZeroOrigin());
        }

        // The stretch of that rectangle above a trace of silence, which lies on the plot's bottom edge: the
        // view opens with one when the host has not run its message loop between loading the
        // plug-in and opening the editor, as the initial zero points are then drawn only once.
        inline juce::Rectangle<int> traceReachAboveSilence (juce::Rectangle<int> view)
        {
            const auto plot = signalPlot (view);
            const float reach = 0.5f * juce::jlimit (1.0f, 4.5f, plot.getHeight() * 0.035f) + 1.0f;
            return traceReach (view).withBottom ((int) std::floor (plot.getBottom() - reach));
        }

        // Both in the editor of width x height pixels.
        struct TraceAreas
        {
            juce::Rectangle<int> all, aboveSilence;
        };

        inline TraceAreas traceAreasInEditor (int width, int height)
        {
            const auto section = main (editor (width, height).main).modulation;
            const auto l = modulation (section.getWidth(), section.getHeight());
            const auto view = signalView (l.display);
            const auto offset = view.getPosition() + l.display.getPosition() + section.getPosition();
            return { traceReach (view) + offset, traceReachAboveSilence (view) + offset };
        }

        struct TopBarLayout
        {
            juce::Rectangle<int> version, menu, preset;
        };

        inline TopBarLayout topBar (int w, int h)
        {
            const auto r = [w] (float k) { return std::max (nearest ((float) w * k), 0); };
            const int ih = std::max (h - 2, 0);
            const int g = std::max (nearest ((float) w * 0.006f), 1);
            TopBarLayout l;
            l.version = { 2, 1, r (0.11f), ih };
            l.menu = { l.version.getRight() + r (0.125f), 1, r (0.058f), ih };
            l.preset = { l.menu.getRight() + 6 * g, 1, r (0.275f), ih };
            return l;
        }
    }

    //==============================================================================
    namespace detail
    {
        inline void addPoint (Table& t, std::string name, juce::Point<int> p, juce::uint32 argb)
        {
            t.points.push_back ({ std::move (name), p, argb });
        }

        // Text of one colour inside a label or button: a handful of pixels inside glyph strokes
        // (small text at the base size has few), and no more than half of the rectangle.
        inline void addText (Table& t, std::string name, juce::Rectangle<int> area, juce::uint32 argb)
        {
            t.areas.push_back ({ std::move (name), area, argb, 8, 0.5f, 12 });
        }

        inline void addAbsent (Table& t, std::string name, juce::Rectangle<int> area, juce::uint32 argb)
        {
            t.areas.push_back ({ std::move (name), area, argb, 0, 0.0f });
        }

        // A strip's flat fills, its silent meter pair and its title; at is the strip's place.
        inline void addStrip (Table& t, const std::string& name, juce::Rectangle<int> at, float titleShare,
                              const std::string& titleText)
        {
            const auto s = rules::strip (at.getWidth(), at.getHeight(), titleShare);
            const auto o = at.getPosition();

            addPoint (t, name + ": strip fill in its last column", o + juce::Point<int> (at.getWidth() - 1, at.getHeight() / 2),
                      kStrip);
            if (s.knobTop > s.knobArea.getY())
                addPoint (t, name + ": knob area above the knobs",
                          o + juce::Point<int> (s.knobArea.getCentreX(), s.knobArea.getY()), kKnobArea);

            const auto pair = rules::meterPair (s.meter.getWidth(), s.meter.getHeight());
            const auto meterOrigin = o + s.meter.getPosition();
            if (pair.left.getRight() < pair.right.getX())
                addPoint (t, name + ": meter pair between its meters",
                          meterOrigin + juce::Point<int> (pair.left.getRight(), s.meter.getHeight() / 2), kMeterPair);

            const int row = rules::darkSegmentRow (pair.left.getHeight());
            if (row >= 0 && pair.left.getWidth() >= 4)
                for (const auto& meter : { pair.left, pair.right })
                    addPoint (t, name + ": silent meter, dark segment",
                              meterOrigin + meter.getPosition() + juce::Point<int> (meter.getWidth() / 2, row), kMeterDark);

            addText (t, name + ": title \"" + titleText + "\"", s.title + o, kSectionText);
        }

        inline void addBand (Table& t, int band, juce::Rectangle<int> at)
        {
            static const char* const names[] = { "low band", "mid band", "high band" };
            static const char* const titles[] = { "Low Band", "Mid Band", "High Band" };
            const std::string name = names[band];
            const auto o = at.getPosition();
            const auto section = rules::section (at.getWidth(), at.getHeight());

            addPoint (t, name + ": surround left of the rounded background", o + juce::Point<int> (0, at.getHeight() / 2),
                      kBackground);
            addStrip (t, name, section.strip + o, 0.33f, titles[band]);

            // The list shows its own fill below the first unit, which is open.
            const auto list = rules::unitList (section);
            const int below = list.viewport.getHeight() - 1 - list.openHeight;
            if (below >= 2)
                addPoint (t, name + ": unit list below the first unit",
                          o + list.viewport.getPosition()
                              + juce::Point<int> (list.viewport.getWidth() / 2, 1 + list.openHeight + below / 2),
                          kUnitList);

            // The unit's knobs show their values in the accent of the stored type, and no other
            // group's accent appears.
            const auto unit = juce::Rectangle<int> (1, 1, std::max (0, list.viewport.getWidth() - 2), list.openHeight)
                                  .translated (list.viewport.getX(), list.viewport.getY())
                                  .getIntersection (list.viewport)
                              + o;
            const auto accent = accentOfType (kStoredTypes[band]);
            t.areas.push_back ({ name + ": accent of the stored type in the unit", unit, accent,
                                 std::max (8, unit.getHeight() / 4), 0.25f });
            for (const int other : kStoredTypes)
                if (accentOfType (other) != accent)
                    addAbsent (t, name + ": no other band's accent in the unit", unit, accentOfType (other));
        }

        inline void addMaster (Table& t, juce::Rectangle<int> at)
        {
            const auto o = at.getPosition();
            const auto section = rules::section (at.getWidth(), at.getHeight());
            addPoint (t, "master: surround left of the rounded background", o + juce::Point<int> (0, at.getHeight() / 2),
                      kBackground);
            addStrip (t, "master", section.strip + o, 0.253f, "Master");
        }

        // The section as it opens: "mod_wndwsel" at 0 ("L1" on, "E1" off) and the signal display
        // shown, with no trace other than silence yet (capture starts only after the display has
        // been open a while, and only a running engine feeds it).
        inline void addModulation (Table& t, juce::Rectangle<int> at)
        {
            const auto o = at.getPosition();
            const auto l = rules::modulation (at.getWidth(), at.getHeight());

            // Left of the frame, which starts more than a pixel in.
            if (l.frame.getX() >= 1.0f)
                addPoint (t, "modulation: background left of the frame", o + juce::Point<int> (0, at.getHeight() / 2),
                          kModBackground);

            // The frame shows between the tab area and the display.
            const int gapTop = (int) std::ceil (l.tab.getBottom());
            if (l.display.getY() > gapTop)
                addPoint (t, "modulation: frame between the tabs and the display",
                          o + juce::Point<int> (l.display.getCentreX(), (gapTop + l.display.getY() - 1) / 2), kModFrame);

            addText (t, "modulation: caption \"Mod\"", l.label + o, kSectionText);

            // A toggled selector fills its bottom strip with its on-colour; one that is off leaves
            // the strip to the surround. A click flashes a 1-pixel frame in the on-colour for a
            // moment, so the points lie one row above the bottom edge.
            const auto s0 = l.lfoSelector, s1 = l.envelopeSelector;
            const int strip = std::min (rules::trunc (0.15f * (float) s0.getHeight()), s0.getHeight());
            if (strip >= 2 && s0.getWidth() >= 3)
            {
                addPoint (t, "modulation: \"L1\" on, its bottom strip", o + juce::Point<int> (s0.getCentreX(), s0.getBottom() - 2),
                          kLfoOn);
                t.areas.push_back ({ "modulation: \"L1\" on-colour", s0 + o, kLfoOn, s0.getWidth() * strip, 0.5f });
                addPoint (t, "modulation: \"E1\" off, its bottom strip", o + juce::Point<int> (s1.getCentreX(), s1.getBottom() - 2),
                          kSelectorSurround);
            }

            // The signal view's own fill, in the band above its plot that no trace reaches.
            const auto view = rules::signalView (l.display);
            const auto reach = rules::traceReach (view);
            if (reach.getY() >= 1 && view.getWidth() > 0)
                addPoint (t, "modulation: signal view background",
                          o + l.display.getPosition() + view.getPosition() + juce::Point<int> (view.getWidth() / 2, (reach.getY() - 1) / 2),
                          kSignalBackground);
            t.areas.push_back ({ "modulation: no trace before capture",
                                 rules::traceReachAboveSilence (view) + view.getPosition() + l.display.getPosition() + o,
                                 kLfoTrace, 0, 0.0f, kTraceTolerance });
        }

        inline void addTopStrip (Table& t, const rules::MainLayout& m)
        {
            if (! m.topMargin.isEmpty())
                addPoint (t, "main panel: top margin", { m.topMargin.getCentreX(), m.topMargin.getCentreY() }, kBackground);

            addText (t, "title label \"VU-ZODOVA2 deza\"", m.title, kLogoText);
            addText (t, "maker label \"VI-Razarov\"", m.maker, kLogoText);

            const auto bar = rules::topBar (m.topBar.getWidth(), m.topBar.getHeight());
            const auto o = m.topBar.getPosition();
            addText (t, "top bar: preset name", bar.preset + o, kTopBarText);
            addText (t, "top bar: version label", bar.version + o, kTopBarText);
            if (bar.preset.getX() - bar.menu.getRight() >= 2)
                addPoint (t, "top bar: between Menu and Preset",
                          o + juce::Point<int> ((bar.menu.getRight() + bar.preset.getX()) / 2, bar.preset.getCentreY()),
                          kBackground);
        }

        inline void addBottomStrip (Table& t, const rules::EditorLayout& e, int width)
        {
            t.areas.push_back ({ "info icon", e.icon, kInfoIcon, std::max (4, e.icon.getHeight()), 0.9f });
            const int x = (e.tooltip.getRight() + width) / 2;
            if (x > e.tooltip.getRight() && x < width && ! e.bottom.isEmpty())
                addPoint (t, "bottom strip right of the tooltip line", { x, e.bottom.getCentreY() }, kBackground);
        }
    }

    // The table for an editor of width x height pixels.
    inline Table expectedView (int width, int height)
    {
        Table t;
        const auto e = rules::editor (width, height);
        const auto m = rules::main (e.main);

        detail::addTopStrip (t, m);
        for (int band = 0; band < 3; ++band)
            detail::addBand (t, band, m.bands[band]);
        detail::addMaster (t, m.master);
        detail::addModulation (t, m.modulation);
        detail::addBottomStrip (t, e, width);
        return t;
    }

    //==============================================================================
    inline std::string hex (juce::uint32 argb) { return juce::String::toHexString ((juce::int64) argb).toStdString(); }

    inline juce::uint32 pixel (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).withAlpha ((juce::uint8) 0xff).getARGB();
    }

    inline bool near (juce::uint32 a, juce::uint32 b, int tolerance)
    {
        for (const int shift : { 0, 8, 16 })
            if (std::abs ((int) ((a >> shift) & 0xffu) - (int) ((b >> shift) & 0xffu)) > tolerance)
                return false;
        return true;
    }

    // What in image departs from the table, one line per entry; empty when all holds.
    inline std::vector<std::string> mismatches (const juce::Image& image, const Table& table)
    {
        std::vector<std::string> found;
        const auto bounds = image.getBounds();

        for (const auto& p : table.points)
        {
            if (! bounds.contains (p.point))
            {
                found.push_back (p.name + ": (" + std::to_string (p.point.x) + ", " + std::to_string (p.point.y)
                                 + ") lies outside the image");
                continue;
            }
            const auto got = pixel (image, p.point.x, p.point.y);
            if (got != p.argb)
                found.push_back (p.name + " at (" + std::to_string (p.point.x) + ", " + std::to_string (p.point.y)
                                 + "): " + hex (got) + ", expected " + hex (p.argb));
        }

        for (const auto& a : table.areas)
        {
            const auto area = a.area.getIntersection (bounds);
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += near (pixel (image, x, y), a.argb, a.tolerance) ? 1 : 0;

            const auto total = (float) std::max (1, area.getWidth() * area.getHeight());
            const auto where = " in (" + a.area.toString().toStdString() + ")";
            if (a.minPixels == 0 && a.maxShare == 0.0f)
            {
                if (count > 0)
                    found.push_back (a.name + where + ": " + std::to_string (count) + " pixels of " + hex (a.argb));
            }
            else if (count < a.minPixels || (float) count > a.maxShare * total)
            {
                found.push_back (a.name + where + ": " + std::to_string (count) + " pixels of " + hex (a.argb)
                                 + (a.tolerance > 0 ? " (within " + std::to_string (a.tolerance) + ")" : std::string())
                                 + ", expected " + std::to_string (a.minPixels) + " to "
                                 + std::to_string ((int) (a.maxShare * total)));
            }
        }
        return found;
    }

    inline std::string joined (const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += "\n  " + line;
        return text;
    }
}
