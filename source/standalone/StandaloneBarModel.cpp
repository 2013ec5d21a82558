/*
 * Turns the bar's state into rectangles and translated texts, and its clicks into calls on the two
 * players. The layout and text functions keep no state of their own, so they can be called again
 * whenever something may have changed. The actions at the end change the input source or a player;
 * those that open a file, stop or seek finish with syncReference, and opening a file runs
 * updateReferenceLevel just before it.
 */
#include "StandaloneBarModel.h"

#include "FilePlayer.h"
#include "OfflineRenderer.h"
#include "processor/EqProcessor.h"
#include "ReferenceTrack.h"
#include "settings/Translations.h"
#include "StandalonePlayers.h"
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"

#include <cmath>

namespace vorant
{
namespace
{
constexpr int margin = 16, rowTop = 10;
constexpr int minimumSourceWidth = 118, iconWidth = 32, iconGap = 4;
constexpr int referenceWidth = 60, mixRefWidth = 100, settingsWidth = 116;
constexpr int statusMaxWidth = 280, middleGap = 8;

using theme::Role;

/** Hands out widths left to right from what remains of the row, never below zero. */
struct Row
{
    int x, left, y, h;

    juce::Rectangle<int> take (int width) noexcept
    {
        // The limit is what remains, so a request for 32 with 10 px left yields 10 and later
        // requests yield 0. A negative width also yields 0, which keeps x from moving back.
        const int w = juce::jlimit (0, juce::jmax (0, left), width);
        const juce::Rectangle<int> r (x, y, w, h);
        x += w;
        left -= w;
        return r;
    }

    void gap (int width) noexcept { take (width); }
};
} // namespace

int sourceBoxWidth (const juce::StringArray& items, int height)
{
    // Measures with the font a combo box uses at the height the row gives it, the bar's height
    // less rowTop above and below: 30 px in a bar of 50.
    const auto font = theme::uiFont (theme::comboBoxFontHeight (juce::jmax (0, height - 2 * rowTop)));
    float widest = 0.0f;
    for (const auto& item : items)
        widest = juce::jmax (widest, theme::textWidth (font, item));
    return juce::jmax (minimumSourceWidth, (int) std::ceil (theme::comboBoxWidthFor (widest)));
}

StandaloneBarLayout layoutStandaloneBar (int width, int height, int sourceWidth) noexcept
{
    StandaloneBarLayout l;
    // Worked example for the steps below: width 900, height 50 and source width 118 start the row
    // at x 16 with 868 px, and after the MIX / REF switch it stands at x 460 with 424 left.
    Row row { margin, juce::jmax (0, width - 2 * margin), rowTop, juce::jmax (0, height - 2 * rowTop) };

    l.sourceBox = row.take (sourceWidth);
    row.gap (10);
    for (auto* button : { &l.openButton, &l.playButton, &l.stopButton, &l.loopButton })
    {
        *button = row.take (iconWidth);
        row.gap (iconGap);
    }
    row.gap (8);
    l.referenceButton = row.take (referenceWidth);
    row.gap (4);
    l.mixRefSwitch = row.take (mixRefWidth);

    // The settings button sits at the right end; the middle lies between it and the switch.
    const int settings = juce::jmin (settingsWidth, row.left);
    // Cut from the right end without moving x, so the row then holds just the middle. In the
    // example the button spans 768 to 884 and 308 px remain.
    l.settingsButton = { row.x + row.left - settings, row.y, settings, row.h };
    row.left -= settings;

    row.gap (middleGap);
    // One gap was taken before the middle and a second is held back here, in front of the settings
    // button: 300 px left give a middle of 292, from 468 to 760.
    const int middle = juce::jmax (0, row.left - middleGap);
    const int middleLeft = row.x, middleRight = row.x + middle;

    // A third of the middle, up to a cap that is reached at a middle of 840 px. In the example 292
    // / 3 gives 97, so the status spans 663 to 760.
    const int statusWidth = juce::jlimit (0, statusMaxWidth, middle / 3);
    l.status = { middleRight - statusWidth, row.y, statusWidth, row.h };

    int left = middle - statusWidth;
    // From here left counts the free width before the status. Gaps shrink to what remains, so it
    // cannot fall below zero: 195 becomes 187, then 155 after the export icon, and 147 for the
    // timeline.
    left -= juce::jmin (middleGap, left);
    const int exportWidth = juce::jmin (iconWidth, left);
    // The gap is worked out again from middle - statusWidth because left has already been reduced;
    // it must equal the one subtracted above, or the icon would shift against the timeline. In the
    // example 663 - 8 - 32 puts it at 623, 8 px after the timeline ends at 615.
    l.exportButton = { l.status.getX() - juce::jmin (middleGap, middle - statusWidth) - exportWidth, row.y, exportWidth, row.h };
    left -= exportWidth;
    left -= juce::jmin (middleGap, left);
    l.timeline = { middleLeft, row.y, juce::jmax (0, left), row.h };
    return l;
}

juce::String formatPlayTime (double seconds)
{
    // NaN and infinity become 0 before the cast, which is undefined for them. The cast drops the
    // fraction: 187.9 gives 187, shown as 3:07.
    const auto s = std::isfinite (seconds) ? juce::jmax ((juce::int64) 0, (juce::int64) seconds) : (juce::int64) 0;
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

bool isSupportedAudioFile (const juce::File& file, const juce::String& wildcard)
{
    const auto extension = file.getFileExtension().toLowerCase();
    // A plain substring search, so ".aif" is also found in "*.aiff". The empty extension is ruled
    // out first, because a bare "*" would be found in such a list as well.
    return extension.isNotEmpty() && wildcard.toLowerCase().contains ("*" + extension);
}

std::optional<double> timelineFraction (float x, juce::Rectangle<int> timeline) noexcept
{
    // Guards the division below against a timeline squeezed to zero width by a narrow bar.
    if (timeline.getWidth() < 1)
        return std::nullopt;
    // Clamped so that a drag past either end stays at 0 or 1. With a timeline at x 468 and 147 px
    // wide, x = 541.5 gives 0.5.
    return juce::jlimit (0.0, 1.0, (double) (x - (float) timeline.getX()) / (double) timeline.getWidth());
}

juce::String playTooltip (bool liveInput, bool hasFile)
{
    if (! liveInput)
        return i18n::translate ("Play / pause (Space)");
    return hasFile ? i18n::translate ("Play the file instead of the live input (Space)")
                   : i18n::translate ("Open an audio file to play instead of the live input");
}

juce::String formatDeviceLine (const juce::String& deviceName, double sampleRate, int bufferSize)
{
    return deviceName + "  -  " + juce::String (sampleRate / 1000.0, 1) + " kHz  -  " + juce::String (bufferSize) + " "
         + i18n::translate ("samples");
}

TimelineView describeTimeline (const TimelineState& s)
{
    TimelineView v;

    // The first case that holds wins: live mode hides a loaded file, and a missing input channel
    // is reported before the mute, since unmuting brings no sound without a channel.
    if (s.live)
    {
        if (! s.activeInput)
        {
            v.message = i18n::translate ("Live input: no input channel is active. Open Audio settings and enable an input.");
            v.messageRole = Role::orange;
        }
        else if (s.inputMuted)
        {
            v.message = i18n::translate ("Live input is muted (feedback protection). Click here to unmute - use headphones.");
            v.messageRole = Role::orange;
        }
        else
        {
            v.message = i18n::translate ("Live input: the signal from your audio interface is processed in real time.");
            v.messageRole = Role::green;
        }
        return v;
    }

    if (! s.inputLoaded)
    {
        v.message = i18n::translate ("Drop an audio file here, or click to open one (WAV, AIFF, FLAC, MP3, OGG)");
        v.messageRole = Role::textSecondary;
        return v;
    }

    v.reference = s.showReference;
    v.name = s.showReference ? "REF: " + s.referenceName : s.inputName;
    v.nameRole = s.showReference ? Role::orange : Role::text;
    // A length of 0 gives no progress instead of a division by zero, and a position past the end
    // is held at 1.
    v.progress = s.length > 0.0 ? (float) juce::jlimit (0.0, 1.0, s.position / s.length) : 0.0f;
    v.time = formatPlayTime (s.position) + " / " + formatPlayTime (s.length);
    // With a damaged header the promised length is left out of the text, being negative or over a
    // week and so of no use to the reader.
    if (s.incomplete && s.damagedHeader)
        v.notice = i18n::translate ("Incomplete file: its header is damaged");
    else if (s.incomplete)
        v.notice = i18n::translate ("Incomplete file: its header promises {length}", { { "length", formatPlayTime (s.promisedLength) } });
    return v;
}

ExportChoice chooseExportTarget (const juce::File& chosen)
{
    const auto target = exportTargetFor (chosen);
    return { target, target.exists() };
}

juce::String replaceQuestion (const juce::File& target)
{
    return i18n::translate ("\"{file}\" already exists. Replace it with the export?", { { "file", target.getFileName() } });
}

juce::String bypassNotice (EqProcessor& processor)
{
    auto* bypass = processor.parameters.getRawParameterValue ("bypass");
    // The parameter is held as a float, so 0.5 and above counts as on. An unknown id gives a null
    // pointer and therefore no notice.
    return bypass != nullptr && bypass->load() >= 0.5f
               ? i18n::translate ("VORANT is bypassed; the file is exported with the EQ applied anyway.")
               : juce::String();
}

juce::String exportProgressText (float progress)
{
    return i18n::translate ("Exporting... {p} %   (click Export again to cancel)",
                                  { { "p", juce::String (juce::roundToInt (progress * 100.0f)) } });
}

//==============================================================================
void setInputSource (StandalonePlayers& players, bool live)
{
    // Switching to the file does not start it; the callers choose play or pause afterwards. Going
    // live pauses it, so a later toggleInputPlayback finds it still and plays it on.
    players.inputSource.exchange (live ? InputSource::liveInput : InputSource::filePlayer);
    if (live)
        players.filePlayer.pause();
}

bool openInputFile (StandalonePlayers& players, const juce::File& file, juce::String& error)
{
    auto* player = &players.filePlayer;
    // Must come before the source switch: a file that cannot be opened ends the call here, with
    // live input still selected if it was.
    if (! player->open (file, &error))
        return false;

    setInputSource (players, false);
    player->play();
    updateReferenceLevel (players);
    syncReference (players);
    return true;
}

bool toggleInputPlayback (StandalonePlayers& players)
{
    auto* player = &players.filePlayer;
    // Tested before the source is switched, so a press without a file leaves live input selected
    // while the caller opens its chooser.
    if (! player->hasFile())
        return false;

    setInputSource (players, false);
    if (player->isPlaying())
        player->pause();
    else
        player->play();
    return true;
}

void stopInput (StandalonePlayers& players)
{
    players.filePlayer.stop();
    syncReference (players);
}

void pauseInput (StandalonePlayers& players)
{
    players.filePlayer.pause();
    syncReference (players);
}

void seekInputTo (StandalonePlayers& players, double fraction)
{
    auto* player = &players.filePlayer;
    if (! player->hasFile())
        return;

    // A fraction outside 0..1 lands on the nearer end; 0.25 of a 200 second file seeks to 50.
    player->setPosition (juce::jlimit (0.0, 1.0, fraction) * player->getLength());
    syncReference (players);
}

bool openReferenceFile (StandalonePlayers& players, const juce::File& file, juce::String& error)
{
    auto* reference = &players.referencePlayer;
    if (! reference->open (file, &error))
        return false;

    reference->setLooping (true);
    updateReferenceLevel (players);
    syncReference (players);
    return true;
}
} // namespace vorant
