// The reference the processor's cost is compared with: the LSP parametric equaliser x32
// (stereo, LV2) driven through lilv with the same 24 Bells as the processor benchmark
// (frequencies 30 Hz x 2^(0.42 b), +4 / -3 dB, Q 1.4), in its IIR and FIR modes, for host
// blocks of 64 and 512 samples. One iteration is one second of stereo 48 kHz noise, timed in
// the thread's own CPU time as runProcessor is, so the two can be set side by side; the
// program's summary prints the ratios. Built only where lilv is found; skipped with a
// message when the plug-in is not installed (Debian package lsp-plugins-lv2).

#if VORANT_HAVE_LILV

#include <benchmark/benchmark.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr const char* pluginUri = "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** The URID map the plug-in requires: a plain table, filled before the clock runs. */
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const auto found = self.ids.find (uri);
        if (found != self.ids.end())
            return found->second;
        const auto id = (LV2_URID) self.ids.size() + 1;
        self.ids.emplace (uri, id);
        return id;
    }
};

struct AtomBuffer
{
    alignas (16) uint8_t bytes[8192] {};
};

void runLspReference (benchmark::State& state)
{
    const int mode = (int) state.range (0); // 0 IIR, 1 FIR
    const int hostBlock = (int) state.range (1);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, pluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
    {
        state.SkipWithError ("LSP parametric equaliser x32 (lsp-plugins-lv2) is not installed");
        lilv_node_free (uri);
        lilv_world_free (world);
        return;
    }

    UridMap urids;
    LV2_URID_Map mapFeature { &urids, &UridMap::map };
    LV2_Feature mapFeatureEntry { LV2_URID__map, &mapFeature };
    const LV2_Feature* features[] = { &mapFeatureEntry, nullptr };
    LilvInstance* instance = lilv_plugin_instantiate (plugin, rate, features);
    if (instance == nullptr)
    {
        state.SkipWithError ("the LSP equaliser did not instantiate");
        lilv_node_free (uri);
        lilv_world_free (world);
        return;
    }

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<float> mins (numPorts), maxs (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());

    LilvNode* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    LilvNode* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);

    std::vector<float> inL ((size_t) hostBlock), inR ((size_t) hostBlock), outL ((size_t) hostBlock), outR ((size_t) hostBlock);
    AtomBuffer atomIn, atomOut;
    const LV2_URID sequenceType = UridMap::map (&urids, LV2_ATOM__Sequence);
    const LV2_URID chunkType = UridMap::map (&urids, LV2_ATOM__Chunk);

    const auto setControl = [&] (const std::string& symbol, float value) {
        LilvNode* s = lilv_new_string (world, symbol.c_str());
        if (const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, s))
            controls[lilv_port_get_index (plugin, port)] = value;
        lilv_node_free (s);
    };

    int audioIn = 0, audioOut = 0;
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            float* data = input ? (audioIn++ == 0 ? inL.data() : inR.data()) : (audioOut++ == 0 ? outL.data() : outR.data());
            lilv_instance_connect_port (instance, i, data);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            controls[i] = std::isfinite (defaults[i]) ? defaults[i] : 0.0f;
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            lilv_instance_connect_port (instance, i, input ? atomIn.bytes : atomOut.bytes);
        }
    }

    setControl ("mode", (float) mode);
    setControl ("fft", 0.0f);
    for (int b = 0; b < 32; ++b)
    {
        const auto n = std::to_string (b);
        const bool used = b < 24;
        setControl ("ft_" + n, used ? 1.0f : 0.0f); // Bell, or Off
        setControl ("fm_" + n, 0.0f);               // RLC, bilinear transform
        setControl ("s_" + n, 0.0f);
        setControl ("f_" + n, (float) (30.0 * std::pow (2.0, b * 0.42)));
        setControl ("g_" + n, (float) std::pow (10.0, ((b % 2 == 0) ? 4.0 : -3.0) / 20.0));
        setControl ("q_" + n, 1.4f);
    }

    const auto prepareAtoms = [&] {
        auto* seqIn = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.bytes);
        seqIn->atom.type = sequenceType;
        seqIn->atom.size = sizeof (LV2_Atom_Sequence_Body);
        seqIn->body.unit = 0;
        seqIn->body.pad = 0;
        auto* seqOut = reinterpret_cast<LV2_Atom*> (atomOut.bytes);
        seqOut->type = chunkType;
        seqOut->size = (uint32_t) (sizeof (atomOut.bytes) - sizeof (LV2_Atom));
    };

    const int blocksPerSecond = (int) std::ceil (rate / hostBlock);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    std::vector<float> second ((size_t) (2 * blocksPerSecond * hostBlock));
    for (auto& v : second)
        v = noise (random);

    lilv_instance_activate (instance);
    const auto runBlock = [&] (int block) {
        std::memcpy (inL.data(), second.data() + (size_t) (2 * block) * (size_t) hostBlock, sizeof (float) * (size_t) hostBlock);
        std::memcpy (inR.data(), second.data() + (size_t) (2 * block + 1) * (size_t) hostBlock, sizeof (float) * (size_t) hostBlock);
        prepareAtoms();
        lilv_instance_run (instance, (uint32_t) hostBlock);
    };

    // Let the filters (and in FIR mode the kernels) settle before measuring; then make sure
    // the reference does filter (a bypassed or misconnected plug-in would cost next to
    // nothing and make every ratio meaningless).
    for (int i = 0; i < 2 * blocksPerSecond; ++i)
        runBlock (i % blocksPerSecond);
    double difference = 0.0;
    for (int block = 0; block < blocksPerSecond; ++block)
    {
        runBlock (block);
        for (int j = 0; j < hostBlock; ++j)
            difference += std::abs ((double) outL[(size_t) j] - (double) inL[(size_t) j]);
    }
    const auto release = [&]
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        for (auto* node : { audioClass, controlClass, atomClass, inputClass, uri })
            lilv_node_free (node);
        lilv_world_free (world);
    };
    if (! (difference > 0.0))
    {
        state.SkipWithError ("the LSP equaliser passed its input through unchanged");
        release();
        return;
    }

    for (auto _ : state)
    {
        const double cpuStart = threadCpuSeconds();
        for (int block = 0; block < blocksPerSecond; ++block)
            runBlock (block);
        const double total = threadCpuSeconds() - cpuStart;
        state.SetIterationTime (total * rate / (blocksPerSecond * hostBlock));
        benchmark::DoNotOptimize (outL[0]);
    }

    release();
}
} // namespace

BENCHMARK (runLspReference)
    ->ArgNames ({ "mode", "block" })
    ->Args ({ 0, 64 })->Args ({ 0, 512 })->Args ({ 1, 512 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

#endif
