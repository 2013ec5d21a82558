#pragma once

namespace vorant::theme
{

/**
    The adaptive frame rule: how often the moving parts of the editor (the analyser, the live
    curves of dynamic bands, the meters) may come, from what each frame took the message
    thread (its ticks and its painting).

    Where a frame fits within share of its interval the views keep their own interval
    (baseMs). A frame that takes more stretches the interval at once to what lets it fit, so
    that after every frame the message thread has room for the input that queued meanwhile;
    cheaper frames bring the rate back smoothly, the interval shortening by at most a tenth per
    frame. The cost the rule goes by rises at once with a costly frame and falls by a quarter
    of the way per frame, so that one cheap frame among costly ones does not bring the rate
    back. The interval never exceeds longestMs.

    So a click, a key or a menu waits behind painting for about what one frame takes: the
    frame in progress when it came, not a stream of frames after it. A plain value that a test feeds with
    costs; message thread.
*/
class FrameRule
{
public:
    /** The views' own interval, where painting fits. */
    static constexpr double baseMs = 33.0;
    /** The slowest the moving parts come. */
    static constexpr double longestMs = 500.0;
    /** Of the message thread, what the moving parts may take; the rest is the host's and the
        input's. */
    static constexpr double share = 0.4;
    /** Per frame, how far the interval may shorten, and the cost fall towards a cheaper frame. */
    static constexpr double speedUp = 0.9, costFall = 0.25;

    /** A frame took costMs of the message thread; returns the interval now. */
    double frame (double costMs) noexcept;

    double intervalMs() const noexcept { return interval; }
    /** The cost the rule goes by now. */
    double costMs() const noexcept { return cost; }
    /** Whether the rule slows the moving parts now. */
    bool slowed() const noexcept { return interval > baseMs; }

private:
    double interval = baseMs;
    double cost = 0.0;
};

} // namespace vorant::theme
