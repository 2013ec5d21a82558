/*
 * Takes one band through its life in the running window: made by a drag, moved by its handle,
 * deleted by key and restored by undo. Gestures reach the graph as mouse and key events; the
 * outcome is then read from the processor's parameters and, for the two drags, from the handle's
 * place on screen. The steps build on each other, since the band index found after the first drag
 * serves the later ones. A missing editor, graph or band ends the run early, while other failures
 * are counted and the run goes on.
 */
#include "Sessions.h"

#include "editor/VorantAudioProcessorEditor.h"
#include "graph/FrequencyGraph.h"
#include "graph/FrequencyGraphIds.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/FindControl.h"

#include <cmath>

namespace vorant::test
{
namespace
{
// Reads the parameters afresh on each call, so it can be polled in a wait. Indices come out in
// ascending order.
std::vector<int> usedBands (VorantAudioProcessor& processor)
{
    std::vector<int> used;
    for (int i = 0; i < numBands; ++i)
        if (readBand (processor.parameters, i).used)
            used.push_back (i);
    return used;
}
} // namespace

void editBands (StandaloneSession& s)
{
    auto& processor = s.processor();
    VorantAudioProcessorEditor* editor = nullptr;
    if (! s.expectSoon ([&] { return (editor = dynamic_cast<VorantAudioProcessorEditor*> (s.editor())) != nullptr && editor->isShowing(); },
                        "the editor shows"))
        return;
    auto* found = findControl<FrequencyGraph> (editor, ids::graph::display);
    if (! s.check (found != nullptr, "the editor has its graph"))
        return;
    auto& graph = *found;
    if (! s.check (usedBands (processor).empty(), "a new session starts without bands"))
        return;
    s.expectSoon ([&] { return graph.isShowing() && ! graph.getPlotArea().isEmpty(); }, "the graph is laid out");
    s.snapshot ("01-no-bands");

    // A drag that starts on the flat curve at 1 kHz creates a band and pulls it up to +6 dB.
    const auto c = graph.coordinates();
    const juce::Point<float> onCurve { c.xForFrequency (1000.0), c.yForGain (0.0) };
    s.check (s.drag (graph, onCurve, { onCurve.x, c.yForGain (6.0) }), "dragged from the curve");
    s.expectSoon ([&] { return usedBands (processor).size() == 1; }, "the drag created one band");
    const auto used = usedBands (processor);
    // The wait above only counts its failure, so the size is tested again here: front() on an
    // empty vector is undefined.
    if (! s.check (used.size() == 1, "one band to go on with"))
        return;
    const int band = used.front();
    auto b = readBand (processor.parameters, band);
    // Frequency is compared in octaves: 0.05 octave is about 3.5 %, so roughly 966 to 1035 Hz
    // passes.
    s.check (b.type == bell && std::abs (std::log2 (b.freq / 1000.0f)) < 0.05f && std::abs (b.gain - 6.0f) < 0.5f,
             "a Bell at 1 kHz, +6 dB (" + juce::String (b.freq, 1) + " Hz, " + juce::String (b.gain, 2) + " dB)");
    s.expectSoon ([&] { return graph.handlePosition (band).getDistanceFrom ({ onCurve.x, c.yForGain (6.0) }) < 3.0f; },
                  "the handle shows where the band was pulled");
    s.snapshot ("02-band-created");

    // Its handle dragged to 3 kHz, -4 dB.
    const auto handle = graph.handlePosition (band);
    const juce::Point<float> target { c.xForFrequency (3000.0), c.yForGain (-4.0) };
    s.check (s.drag (graph, handle, target, 12), "dragged the handle");
    s.expectSoon ([&]
    {
        const auto moved = readBand (processor.parameters, band);
        // Adding 4 measures the distance from -4 dB: a gain of -3.8 gives 0.2 and passes.
        return std::abs (std::log2 (moved.freq / 3000.0f)) < 0.05f && std::abs (moved.gain + 4.0f) < 0.5f;
    }, "the band moved to 3 kHz, -4 dB");
    s.check (usedBands (processor).size() == 1, "dragging a handle creates no band");
    s.expectSoon ([&] { return graph.handlePosition (band).getDistanceFrom (target) < 3.0f; }, "the handle shows where it was dragged");
    s.snapshot ("03-band-dragged");

    // Selected by a click on its handle, deleted with the Delete key.
    s.check (s.clickToFocus (graph, graph.handlePosition (band)), "a click on the handle gives the graph the focus");
    // The key goes to the window's peer, which hands it to the focused component, so the click
    // before it is needed.
    s.check (s.press (graph, juce::KeyPress (juce::KeyPress::deleteKey)), "Delete is taken");
    s.expectSoon ([&] { return usedBands (processor).empty(); }, "Delete removed the band");
    s.expectSoon ([&] { return editor->getBandEditor().getBand() < 0; }, "the band editor shows no band");
    s.snapshot ("04-band-deleted");

    // One undo step brings it back where it was dragged.
    s.check (processor.stateManager.canUndo(), "the delete can be undone");
    processor.stateManager.undo();
    // Equality needs the same index and no other: band 0 coming back as band 1 would fail.
    s.expectSoon ([&] { return usedBands (processor) == std::vector<int> { band }; }, "undo brings the band back");
}
} // namespace vorant::test
