// The Loop switch of a playing file: whenever it is flipped, and however far the reader has
// read ahead (past the end, or round to the start again), playback goes on as if the switch
// had stood so from the start of the pass the audio is in: switched on, the file's last frame
// is followed by its first; switched off, the last frame is the last one heard. Also built
// under ThreadSanitizer and AddressSanitizer (tests/sanitize, tests/asan).

#include "standalone/AudioFixtures.h"
#include "standalone/FilePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace vorant;
using namespace vorant::test;

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int blockFrames = 512;

/** Empty when every frame heard is the one expected; otherwise what the first wrong one is. */
std::string firstWrongFrame (const std::vector<float>& heard, const std::function<float (juce::int64)>& expected)
{
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i] != expected ((juce::int64) i))
            return "frame " + std::to_string (i) + " of " + std::to_string (heard.size()) + " is "
                 + std::to_string (heard[i]) + ", not " + std::to_string (expected ((juce::int64) i));
    return {};
}

struct Played
{
    std::vector<float> heard[2];
    bool stillPlaying;
    double position, length;
};

/** Plays file from its start, looping or not, flips the Loop switch once switchAt frames have
    been heard (a whole number of blocks) and goes on for `after` frames or until it stops by
    itself. Before the switch it waits until the reader has read past the file's end, and for
    a looping file beyond it into the start, when farAhead is set, and asserts the reader has
    not come near the end otherwise. */
Played playAndSwitch (const juce::File& file, bool loopingFirst, juce::int64 switchAt, juce::int64 after, bool farAhead)
{
    FilePlayer player;
    player.prepareToPlay (blockFrames, deviceRate);
    player.setLooping (loopingFirst);
    EXPECT_TRUE (player.open (file));
    player.play();

    PlayerListener listener (player, blockFrames, deviceRate);
    EXPECT_TRUE (listener.listen (switchAt));
    EXPECT_EQ ((juce::int64) listener.heard[0].size(), switchAt);

    if (farAhead)
    {
        EXPECT_TRUE (waitFor ([&]
        {
            return player.getReadAheadFrames() >= listener.framesToEnd() + (loopingFirst ? blockFrames : 0);
        }));
    }
    else
    {
        EXPECT_LT (player.getReadAheadFrames(), listener.framesToEnd());
    }

    player.setLooping (! loopingFirst);
    EXPECT_TRUE (listener.listen (after));
    return { { listener.heard[0], listener.heard[1] }, player.isPlaying(), player.getPosition(), player.getLength() };
}

/** The player playing file from its start, prepared for blocks of `block` frames at the device rate. */
void startPlaying (FilePlayer& player, const juce::File& file, int block)
{
    player.prepareToPlay (block, deviceRate);
    EXPECT_TRUE (player.open (file));
    player.play();
}

/** What a player that loops from the start hears over the first `frames` frames: what a seamless
    loop of file sounds like at the device rate. */
std::vector<float> loopedThroughout (const juce::File& file, juce::int64 frames)
{
    FilePlayer player;
    startPlaying (player, file, blockFrames);
    PlayerListener listener (player, blockFrames, deviceRate);
    EXPECT_TRUE (listener.listen (frames));
    return listener.heard[0];
}
} // namespace

//==============================================================================
// Frame by frame against the file: with the reader past the end (all of a 20000-frame file
// fits in its read-ahead), round into the next pass, a file that comes round many times in
// the read-ahead, and a long file switched far from its end, where the reader never got near
// it. Switched on, it must wrap from the last frame to the first with no silence, no frame
// repeated or left out and no fade; switched off, it must end with the last frame of the pass
// it is in, never playing the start it has read ahead.
TEST (FilePlayerLoop, TheSwitchTakesEffectAtTheEndOfThePassThatPlays)
{
    struct Case
    {
        const char* what;
        juce::int64 fileFrames;
        bool loopingFirst;
        juce::int64 switchAt;
        bool farAhead;
    };
    const Case cases[] = {
        { "on, with the read-ahead past the end", 20000, false, 12288, true },
        { "on, one block before the end", 20000, false, 19968, true },
        { "off, with the read-ahead in the start again", 20000, true, 12288, true },
        { "off, one block before the end", 20000, true, 19968, true },
        { "off, in the second pass", 20000, true, 26112, true },
        { "off, with many passes in the read-ahead", 3000, true, 7168, true },
        { "on, long before the end", 200000, false, 8192, false },
        { "off, long before the end", 200000, true, 8192, false },
    };

    ScratchFolder scratch;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        const auto file = scratch.file (juce::String (k.fileFrames) + ".wav");
        if (! file.existsAsFile())
        {
            ASSERT_TRUE (writeWav (file, deviceRate, 2, k.fileFrames, frameCounter));
        }

        const bool loopsAfter = ! k.loopingFirst;
        const auto passes = (k.switchAt + k.fileFrames - 1) / k.fileFrames;
        const auto end = loopsAfter ? std::numeric_limits<juce::int64>::max() : passes * k.fileFrames;
        const auto after = (passes + 1) * k.fileFrames - k.switchAt + blockFrames; // past the next wrap
        const auto played = playAndSwitch (file, k.loopingFirst, k.switchAt, after, k.farAhead);

        const auto heard = (juce::int64) played.heard[0].size();
        EXPECT_GE (heard, juce::jmin (end, k.switchAt + after));
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstWrongFrame (played.heard[c], [&] (juce::int64 i)
                                        { return i < end ? frameCounter (c, i % k.fileFrames) : 0.0f; }), "")
                << "channel " << c;

        EXPECT_EQ (played.stillPlaying, loopsAfter);
        const auto expectedPosition = loopsAfter ? (double) (heard % k.fileFrames) : (double) k.fileFrames;
        EXPECT_DOUBLE_EQ (played.position * deviceRate, expectedPosition);
        EXPECT_DOUBLE_EQ (played.length * deviceRate, (double) k.fileFrames);
    }
}

// A 44.1 kHz file on a 48 kHz device is resampled on its way into the read-ahead. Switched on
// past the end, it must sound as a loop that stood on from the start does; switched off with
// the start read ahead, the same up to the file's end, then nothing.
TEST (FilePlayerLoop, AResampledFileSwitchedPastTheEndSoundsAsIfTheSwitchHadStoodSo)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("44k.wav");
    constexpr juce::int64 fileFrames = 20000;
    ASSERT_TRUE (writeWav (file, 44100.0, 2, fileFrames, frameCounter));
    const auto deviceFrames = (juce::int64) std::floor ((double) fileFrames * deviceRate / 44100.0);
    constexpr juce::int64 switchAt = 12288, after = 40000;
    const auto reference = loopedThroughout (file, switchAt + after);
    ASSERT_GE ((juce::int64) reference.size(), switchAt + after);
    EXPECT_EQ (std::count (reference.begin(), reference.end(), 0.0f), 0); // it wraps with no gap itself

    for (const bool loopingFirst : { false, true })
    {
        SCOPED_TRACE (loopingFirst ? "off" : "on");
        const auto played = playAndSwitch (file, loopingFirst, switchAt, after, true);
        const auto& heard = played.heard[0];
        const auto end = loopingFirst ? deviceFrames : (juce::int64) heard.size();
        EXPECT_DOUBLE_EQ (played.length * deviceRate, (double) deviceFrames);

        EXPECT_GE ((juce::int64) heard.size(), loopingFirst ? end : switchAt + after);
        EXPECT_EQ (firstWrongFrame (heard, [&] (juce::int64 i) {
            return i >= end ? 0.0f : (size_t) i < reference.size() ? reference[(size_t) i] : std::nanf ("");
        }), "");
        EXPECT_EQ (played.stillPlaying, ! loopingFirst);
    }
}

// A file that played to its end without looping stands there, stopped. Loop switched on and
// play pressed, it goes on from its first frame at once: no silent block before it.
TEST (FilePlayerLoop, LoopSwitchedOnAfterTheFileStoppedAtItsEndPlaysOnFromItsStart)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("short.wav");
    constexpr juce::int64 fileFrames = 20000;
    ASSERT_TRUE (writeWav (file, deviceRate, 2, fileFrames, frameCounter));

    FilePlayer player;
    player.prepareToPlay (blockFrames, deviceRate);
    player.setLooping (false);
    ASSERT_TRUE (player.open (file));
    player.play();
    PlayerListener listener (player, blockFrames, deviceRate);
    EXPECT_TRUE (listener.listen (2 * fileFrames));
    ASSERT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPosition(), player.getLength());

    player.setLooping (true);
    player.play();
    PlayerListener again (player, blockFrames, deviceRate);
    EXPECT_TRUE (again.listen (fileFrames));
    ASSERT_EQ ((juce::int64) again.heard[0].size(), fileFrames + (blockFrames - fileFrames % blockFrames));
    EXPECT_EQ (firstWrongFrame (again.heard[0], [] (juce::int64 i) { return frameCounter (0, i % fileFrames); }), "");
}

// A file whose length is a whole number of device blocks ends a pass exactly on a block's
// end, where the position reads the loop's start again. Loop switched off right there stops
// playback at the file's end, and the position says so, so that Play starts the file again
// from its first frame instead of stopping at once, press after press.
TEST (FilePlayerLoop, LoopSwitchedOffWhereAPassEndsOnABlockEndStopsAtTheEndAndPlayStartsAgain)
{
    constexpr int block = 1024;
    constexpr juce::int64 fileFrames = 20 * block;
    ScratchFolder scratch;
    const auto file = scratch.file ("blocks.wav");
    ASSERT_TRUE (writeWav (file, deviceRate, 2, fileFrames, frameCounter));

    FilePlayer player;
    startPlaying (player, file, block);
    ASSERT_TRUE (player.hasFile());
    PlayerListener pass (player, block, deviceRate);
    ASSERT_TRUE (pass.listen (fileFrames));
    EXPECT_EQ (player.getPosition(), 0.0); // a looping pass that ended stands at the start

    player.setLooping (false);
    ASSERT_TRUE (pass.listen (block));
    ASSERT_FALSE (player.isPlaying());
    EXPECT_DOUBLE_EQ (player.getPosition() * deviceRate, (double) fileFrames);

    for (int press = 0; press < 3; ++press)
    {
        SCOPED_TRACE ("press " + std::to_string (press + 1));
        player.play();
        ASSERT_TRUE (player.isPlaying());
        PlayerListener again (player, block, deviceRate);
        EXPECT_TRUE (again.listen (fileFrames + block));
        EXPECT_FALSE (player.isPlaying());
        EXPECT_DOUBLE_EQ (player.getPosition() * deviceRate, (double) fileFrames);

        // After the silence of the seek's hand-over, the whole file from its first frame.
        const auto& heard = again.heard[0];
        const auto first = std::find_if (heard.begin(), heard.end(), [] (float v) { return v != 0.0f; });
        ASSERT_NE (first, heard.end()) << "Play stayed silent";
        const std::vector<float> played (first, heard.end());
        ASSERT_GE ((juce::int64) played.size(), fileFrames);
        EXPECT_EQ (firstWrongFrame (played, [] (juce::int64 i) { return i < fileFrames ? frameCounter (0, i) : 0.0f; }), "");
    }
}
