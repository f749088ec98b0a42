/*
 * Runs the plugin editor. The constructor installs and colours the shared default look, builds the
 * main panel from the processor's stored band orders, hide states and view positions, and sizes
 * the window from the stored scale. Loads from a preset item, a dropped .zip file or pasted text
 * all go through beginDeferredLoad. That step raises the loading flag and starts the processor's
 * preset fade. A timer then runs the load, and a follow-up restoreTimer runs finishLoad, which
 * ends the fade and pushes the stored hide states and orders back to the bands. The destructor
 * completes any pending load, stops its timers and removes the default look when this editor is
 * its last holder.
 */
#include "gui/panels/editor/PluginEditor.h"
#include "gui/toolkit/PixelTruncation.h"

namespace mbfx::gui
{

namespace
{
    // Proportions of the editor's width or height, applied in updateLayout.
    constexpr float kBottomStripProportion = 0.061f;
    constexpr float kInfoStripProportion = 0.1f;
    constexpr float kInfoIconInsetProportion = 0.185f;
    constexpr float kInfoIconXProportion = 0.008f;
    constexpr float kTooltipGapProportion = 0.5f;
    constexpr float kTooltipWidthProportion = 0.7f;

    // The popup highlight text: the menu background with red, green and blue scaled down.
    constexpr float kHighlightTextShade = 0.8333333f;

    const juce::Colour kTooltipTextColour { 0xffaaaaaa };


    juce::String aboutText()
    {
        return juce::String (JucePlugin_Name) + "\nver " + JucePlugin_VersionString + "\n" + JucePlugin_Manufacturer
               + "\nThe embedded fonts are under the SIL Open Font License";
    }

    // Scales red, green and blue by the factor and keeps alpha, truncating each result: a channel
    // of 120 times 0.8333333 becomes 99.
    juce::Colour shaded (juce::Colour c, float factor)
    {
        return juce::Colour ((juce::uint8) truncToInt ((float) c.getRed() * factor),
                             (juce::uint8) truncToInt ((float) c.getGreen() * factor),
                             (juce::uint8) truncToInt ((float) c.getBlue() * factor), c.getAlpha());
    }
}

PluginEditor::PluginEditor (juce::AudioProcessor& audioProcessor, ProcessorServices& processorServices,
                            LevelMeter& outputLeft, LevelMeter& outputRight,
                            LevelMeter& lowLeft, LevelMeter& lowRight,
                            LevelMeter& midLeft, LevelMeter& midRight,
                            LevelMeter& highLeft, LevelMeter& highRight,
                            SignalView& view, int (&fxOrder)[3][5])
    : juce::AudioProcessorEditor (audioProcessor),
      services (processorServices)
{
    // Before any text is measured, so that every font resolves to the embedded faces.
    installAsDefaultLook (*baseLook);

    const auto& scheme = *colourScheme;
    // Transparent button fills let each button show the panel beneath it.
    baseLook->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    baseLook->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    baseLook->setColour (juce::TextButton::textColourOnId, scheme[20]);
    baseLook->setColour (juce::TextButton::textColourOffId, scheme[20]);
    baseLook->setColour (juce::PopupMenu::backgroundColourId, scheme[19]);
    baseLook->setColour (juce::PopupMenu::textColourId, scheme[20]);
    baseLook->setColour (juce::PopupMenu::highlightedTextColourId, shaded (scheme[19], kHighlightTextShade));
    baseLook->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffffffff));
    baseLook->setColour (juce::AlertWindow::textColourId, scheme[20]);
    baseLook->setColour (juce::AlertWindow::backgroundColourId, scheme[19]);
    baseLook->setColour (juce::BubbleComponent::backgroundColourId, scheme[19]);
    baseLook->setColour (juce::BubbleComponent::outlineColourId, scheme[20]);

    // Per-band copies of the stored strings and positions; MainPanel reads them only while it is
    // constructed.
    juce::String orderTexts[MainPanel::numBands], hideStateTexts[MainPanel::numBands];
    double viewPositions[MainPanel::numBands] {};
    for (int b = 0; b < MainPanel::numBands; ++b)
    {
        orderTexts[b] = services.getFxOrder (b);
        hideStateTexts[b] = services.getFxHideStates (b);
        viewPositions[b] = services.getBandViewPos (b);
    }

    mainPanel = std::make_unique<MainPanel> (services.getValueTreeState(), outputLeft, outputRight, lowLeft, lowRight,
                                             midLeft, midRight, highLeft, highRight, view, fxOrder, orderTexts,
                                             hideStateTexts, viewPositions, services.getPresetNameValue(),
                                             services.getLockStates());
    addAndMakeVisible (*mainPanel);

    // Until the restore step: the unit panels take the stored values while the panels settle.
    mainPanel->setLoadingFlag (true);

    // From the stored setting: either resizable within scale limits, or a fixed size.
    setCornerResizer (services.isCornerResizerOn());

    addAndMakeVisible (infoLabel);
    infoLabel.setLookAndFeel (&infoIconLook.get());
    infoLabel.setColour (juce::Label::backgroundColourId, scheme[0]);
    infoLabel.setEditable (false);
    infoLabel.setOpaque (true);

    addAndMakeVisible (tooltipLine);
    tooltipLine.setLookAndFeel (&tooltipLook.get());
    tooltipLine.setJustificationType (juce::Justification::centredLeft);
    tooltipLine.setColour (juce::Label::backgroundColourId, scheme[0]);
    tooltipLine.setColour (juce::Label::textColourId, kTooltipTextColour);
    tooltipLine.setOpaque (true);

    const float scale = services.getScaleFactor();
    // A scale of 1.5 gives 1.5 times the base width and height, truncated. The resize this causes
    // lays out the children and starts the window-size timer.
    setSize (truncToInt ((float) baseWidth * scale), truncToInt ((float) baseHeight * scale));

    // When restoreTimer fires, finishLoad ends the opening phase: it lowers the loading flag and
    // reapplies the stored hide states and orders.
    startTimer (restoreTimer, openingRestoreDelayMs);
}

// True only if some dragging mouse source is over a showing component outside this editor. A drag
// over the editor, over one of its children or over nothing returns false.
bool PluginEditor::isDragUnderWayElsewhere() const
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            if (auto* pressed = source.getComponentUnderMouse();
                pressed != nullptr && pressed != this && ! isParentOf (pressed) && pressed->isShowing())
                return true;
    return false;
}

PluginEditor::~PluginEditor()
{
    // First: nothing the editor opened may answer into what goes below.
    popups.closeAll();

    // A press in this editor may never see its release once the window goes (a menu took it),
    // so the framework's drag auto-repeat it started would run on, past the last editor. The
    // repeat is one for the whole process: a drag under way in a window that is not this
    // editor's keeps it.
    if (! isDragUnderWayElsewhere())
        juce::Desktop::getInstance().beginDragAutoRepeat (0);

    // A load still pending completes and the output comes back: the host may close the window
    // at any moment, and nothing else would fade the processor in again.
    if (loadBusy)
    {
        // Which loads were pending is read before stopTimer runs, because stopping a timer clears
        // isTimerRunning.
        const bool itemPending = isTimerRunning (presetItemTimer);
        const bool filePending = isTimerRunning (droppedFileTimer);
        const bool textPending = isTimerRunning (pastedTextTimer);
        for (auto id : { restoreTimer, presetItemTimer, droppedFileTimer, pastedTextTimer })
            stopTimer (id);

        if (itemPending)
            loadPendingPresetItem();
        if (filePending)
            loadPendingDroppedFile();
        if (textPending)
            loadPendingText();

        // Ends the fade and clears the processor's load flag directly, since finishLoad can no
        // longer run once the timers are stopped.
        services.endPresetFade();
        services.clearLoadFlag();
        loadBusy = false;
    }

    // A pending window-size store is dropped here as well.
    for (auto id : { restoreTimer, presetItemTimer, windowSizeTimer })
        stopTimer (id);

    // The overlay and the main panel are destroyed while the looks held as members still exist.
    overlay.reset();
    mainPanel.reset();
    infoLabel.setLookAndFeel (nullptr);
    tooltipLine.setLookAndFeel (nullptr);

    // The last holder of the base look deletes it when this editor goes: it must not still be
    // the framework's default then. Another open editor keeps it installed.
    if (baseLook.getReferenceCount() == 1 && &juce::LookAndFeel::getDefaultLookAndFeel() == &baseLook.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[0]);
}

void PluginEditor::updateLayout()
{
    const int width = getWidth();
    const int height = getHeight();

    fullBounds = { 0, 0, width, height };
    fullBoundsF = fullBounds.toFloat();

    // For a height of 600 the strip is 36 rows and the main area 564; jmin keeps the strip within
    // the height.
    const int stripHeight = juce::jmin (truncToInt ((float) height * kBottomStripProportion), height);
    bottomStrip = { 0, height - stripHeight, width, stripHeight };
    mainArea = { 0, 0, width, height - stripHeight };

    auto strip = bottomStrip;
    // The icon is the strip's left tenth, inset on every side by 18.5% of the strip height, then
    // made square and moved to 0.8% of the width (at least 1). With width 1000 and a strip 36
    // high, the inset is 6, so the icon is 24 by 24 at x 8.
    auto icon = strip.removeFromLeft (truncToInt ((float) width * kInfoStripProportion))
                    .reduced (truncToInt ((float) stripHeight * kInfoIconInsetProportion));
    const int side = icon.getHeight();
    infoIconArea = icon.withWidth (side).withX (juce::jmax (truncToInt ((float) width * kInfoIconXProportion), 1));

    // The tooltip starts half an icon side to the right of the icon, at least one pixel away. With
    // side 24 at x 8 it starts at 44, is 70% of the width (700 for width 1000) and is as high as
    // the icon.
    tooltipArea = { infoIconArea.getX() + side + juce::jmax (truncToInt ((float) side * kTooltipGapProportion), 1),
                    infoIconArea.getY(), juce::jmax (truncToInt ((float) width * kTooltipWidthProportion), 0), side };
}

std::unique_ptr<juce::ComponentTraverser> PluginEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<OnScreenFocusTraverser>();
}

void PluginEditor::resized()
{
    updateLayout();

    if (mainPanel != nullptr)
        mainPanel->setBounds (mainArea);
    infoLabel.setBounds (infoIconArea);
    tooltipLine.setBounds (tooltipArea);

    // Restarted by every resize, so only the last of a burst is stored.
    startTimer (windowSizeTimer, windowSizeStoreDelayMs);
}

void PluginEditor::setCornerResizer (bool on)
{
    if (on)
    {
        setResizable (true, true);
        // The limits are the base size times minScale and maxScale; the fixed aspect ratio keeps
        // corner drags proportional.
        setResizeLimits (truncToInt ((float) baseWidth * minScale), truncToInt ((float) baseHeight * minScale),
                         truncToInt ((float) baseWidth * maxScale), truncToInt ((float) baseHeight * maxScale));
        getConstrainer()->setFixedAspectRatio ((double) aspectRatio);
    }
    else
    {
        setResizable (false, false);
    }
}

//==============================================================================
void PluginEditor::timerCallback (int timerId)
{
    // Each timer is used as a one-shot. Every load case chains into restoreTimer after
    // followUpIntervalMs, so finishLoad follows each load.
    stopTimer (timerId);

    switch (timerId)
    {
        case restoreTimer: finishLoad(); break;
        case presetItemTimer:
            loadPendingPresetItem();
            startTimer (restoreTimer, followUpIntervalMs);
            break;
        case windowSizeTimer: storeWindowSize(); break;
        case droppedFileTimer:
            loadPendingDroppedFile();
            startTimer (restoreTimer, followUpIntervalMs);
            break;
        case pastedTextTimer:
            loadPendingText();
            startTimer (restoreTimer, followUpIntervalMs);
            break;
        default: break;
    }
}

void PluginEditor::finishLoad()
{
    services.endPresetFade();

    if (mainPanel != nullptr)
    {
        // Runs after opening and after every load: the loading flag is lowered first, then the
        // stored hide states and then the stored orders are pushed to every band.
        mainPanel->setLoadingFlag (false);
        for (int b = 0; b < MainPanel::numBands; ++b)
            mainPanel->setBandFxHideStates (b, services.getFxHideStates (b));
        for (int b = 0; b < MainPanel::numBands; ++b)
            mainPanel->setBandFxOrder (b, services.getFxOrder (b));
    }

    loadBusy = false;
}

void PluginEditor::storeWindowSize()
{
    if (! services.isCornerResizerOn())
        return;

    services.setWindowSize (getWidth(), getHeight());
    // The scale is stored relative to the base height: a window 1.5 times the base height stores
    // 1.5.
    services.setScaleFactor ((float) getHeight() / (float) baseHeight);
    services.saveSettings();
}

//==============================================================================
void PluginEditor::showAbout()
{
    const auto& scheme = *colourScheme;
    // Each call replaces the previous overlay. closeOverlay only hides it, so it lives until the
    // next showAbout or the destructor.
    overlay = std::make_unique<MessageOverlay> (aboutText(), scheme[19], scheme[20]);
    addAndMakeVisible (*overlay);
    overlay->setBounds (fullBounds);
}

void PluginEditor::closeOverlay()
{
    if (overlay == nullptr)
        return;

    overlay->setVisible (false);
    overlay->toBack();
}

//==============================================================================
void PluginEditor::beginDeferredLoad (TimerId loadTimer)
{
    // The shared start of every deferred load. It stops a pending restoreTimer so that finishLoad
    // cannot run in the middle of a new load, then starts the load timer.
    loadBusy = true;
    stopTimer (restoreTimer);
    if (mainPanel != nullptr)
        mainPanel->setLoadingFlag (true);
    services.beginPresetFade();
    startTimer (loadTimer, followUpIntervalMs);
}

void PluginEditor::requestPresetItemLoad (int itemId)
{
    // Negative item IDs and requests made while a load is under way are dropped.
    if (itemId < 0 || loadBusy)
        return;

    rememberedPresetItem = itemId;
    beginDeferredLoad (presetItemTimer);
}

void PluginEditor::requestPastedTextLoad (const juce::String& text)
{
    // The pending text is always replaced, but a load starts only for non-empty text.
    pendingText = text;
    if (text.isNotEmpty())
        beginDeferredLoad (pastedTextTimer);
}

void PluginEditor::loadPendingPresetItem()
{
    juce::String path;
    getPresetFileForItem (rememberedPresetItem, path);
    loadPresetFile (path);
}

void PluginEditor::loadPendingDroppedFile()
{
    // A path that is not absolute or does not exist loads nothing; restoreTimer still follows and
    // ends the load phase.
    if (juce::File::isAbsolutePath (pendingDroppedPath) && juce::File (pendingDroppedPath).exists())
        loadPresetFile (pendingDroppedPath);
}

void PluginEditor::loadPendingText()
{
    services.loadStateFromXmlText (pendingText);
}

//==============================================================================
bool PluginEditor::isPresetArchiveName (const juce::String& path)
{
    // The name after the last separator, or the whole path if there is none. For "a/b.zip" the
    // name is "b.zip", the dot is at 1 and the suffix matches. The comparison is case-sensitive,
    // so ".ZIP" does not match.
    const auto name = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 && name.substring (dot) == ".zip";
}

bool PluginEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first file of a drag decides.
    return ! files.isEmpty() && isPresetArchiveName (files[0]);
}

void PluginEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty() || ! isPresetArchiveName (files[0]) || loadBusy)
        return;

    pendingDroppedPath = files[0];
    beginDeferredLoad (droppedFileTimer);
}

//==============================================================================
ProcessorServices* findEditorServices (const juce::Component& component)
{
    // The services of the nearest PluginEditor above the component, or nullptr outside any editor.
    if (auto* editor = component.findParentComponentOfClass<PluginEditor>())
        return &editor->getProcessorServices();
    return nullptr;
}

EditorPopups* findEditorPopups (juce::Component& component)
{
    // The component may be the editor itself, which findParentComponentOfClass would not return
    // because it searches parents only.
    if (auto* editor = dynamic_cast<PluginEditor*> (&component))
        return &editor->popups;
    if (auto* editor = component.findParentComponentOfClass<PluginEditor>())
        return &editor->popups;
    return nullptr;
}

void showEditorMenu (juce::Component& opener, juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                     std::function<void (int)> callback)
{
    // Outside an editor the menu is shown directly, so no editor's popups tracks it and no
    // destructor's closeAll reaches it.
    if (auto* popups = findEditorPopups (opener))
        popups->showMenu (std::move (menu), options, std::move (callback));
    else
        menu.showMenuAsync (options, std::move (callback));
}

} // namespace mbfx::gui
