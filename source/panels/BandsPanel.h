#pragma once

#include "BandsPanelRules.h"
#include "bands/BandActions.h"
#include "theme/Retranslation.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The content of the "Bands" card: the used bands as chips sorted by frequency, each with
    its number, type and frequency in the band's colour. A click on a chip edits that band,
    Ctrl- or Shift-click adds it to or takes it out of the selection; "+ Add band" adds a
    bell at 1 kHz and "Clear bands" frees every band, each as one undo step. Polls the
    bands every 200 ms and lays the chips out again only when one changed. Writes nothing
    but through BandActions and onBandClicked. Message thread. */
class BandsPanel : public juce::Component,
                   public juce::SettableTooltipClient,
                   public i18n::Translatable,
                   private juce::Timer
{
public:
    BandsPanel (EqProcessor& processor, BandActions& bandActions);
    ~BandsPanel() override;

    /** Called with the band of a plain click on a chip, with the new band after "+ Add band"
        and with -1 after "Clear bands"; the editor selects it when it is used. */
    std::function<void (int)> onBandClicked;

    /** Reads the bands now, as the timer does; lays out and repaints when one changed. */
    void refresh();

    const std::vector<BandChip>& getChips() const noexcept { return layout.chips; }
    int getMoreCount() const noexcept { return layout.moreCount; }
    int getHoveredChip() const noexcept { return hoverChip; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void languageChanged() override;

private:
    void timerCallback() override;
    void layoutChips();
    void addBand();
    void clearBands();
    void updateHoverTooltip();

    EqProcessor& processor;
    BandActions& actions;
    juce::TextButton addButton { "+ Add band" }, clearButton { "Clear bands" };

    BandSettings snapshot[numBands];
    /** The processor's parameter change count at the last poll: the bands are read only when it moved. */
    uint32_t settingsSeen = 0;
    /** 200 ms while settings move, 250 ms in step with the other idle views after a second without. */
    theme::VBlankTicks ticks { *this, *this, 200, 250, 5 };
    bool polledOnce = false;
    BandsPanelGeometry geometry;
    BandChipLayout layout;
    /** The index into the chips of the one under the mouse; -1 for none. */
    int hoverChip = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandsPanel)
};
} // namespace vorant
