// What a focus of the editor's window costs the message thread for the preset list, in ms per
// focus, with 501 and 2001 user presets (each a few bands, as saved presets are) and the
// preset sidebar listening, as it does in the editor: ReadAgain is the list read and parsed
// anew and the sidebar's rows rebuilt (what every focus did); Unchanged is the look at the
// folder a focus takes now, which finds nothing changed and rebuilds nothing.

#include "browser/PresetActions.h"
#include "browser/PresetSidebar.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/TemporaryDocuments.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace vorant;

struct PresetFolder
{
    explicit PresetFolder (int presets)
    {
        auto& model = processor.presetManager;
        for (int band = 0; band < 4; ++band)
        {
            const auto prefix = juce::String ("b0") + juce::String (band + 1) + "_";
            setParameterValue (processor.parameters, prefix + "used", 1.0f);
            setParameterValue (processor.parameters, prefix + "freq", 100.0f * (float) (band + 1));
            setParameterValue (processor.parameters, prefix + "gain", 3.0f);
        }
        for (int i = 0; i < presets; ++i)
        {
            const auto name = "Preset " + juce::String (i).paddedLeft ('0', 4);
            model.writePresetFile (model.userFolder.getChildFile (juce::String ("Folder ") + juce::String (i % 8))
                                       .getChildFile (name + PresetManager::presetExtension),
                                   name, nullptr, "Mixing", "A preset of the benchmark's own.");
        }
        sidebar->setSize (300, 900);
        model.refresh();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    test::TemporaryDocuments documents;
    VorantAudioProcessor processor;
    juce::Component parent;
    PresetActions actions { processor, processor.presetManager, parent };
    std::unique_ptr<PresetSidebar> sidebar = std::make_unique<PresetSidebar> (processor, actions);
};

void BM_PresetFocus_ReadAgain (benchmark::State& state)
{
    PresetFolder folder ((int) state.range (0));
    for (auto _ : state)
        folder.processor.presetManager.refresh();
}
BENCHMARK (BM_PresetFocus_ReadAgain)->Arg (501)->Arg (2001)->Unit (benchmark::kMillisecond);

void BM_PresetFocus_Unchanged (benchmark::State& state)
{
    PresetFolder folder ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (folder.processor.presetManager.refreshIfChanged());
}
BENCHMARK (BM_PresetFocus_Unchanged)->Arg (501)->Arg (2001)->Unit (benchmark::kMillisecond);
} // namespace
