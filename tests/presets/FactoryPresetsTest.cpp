/*
 * Holds the factory preset table to fixed expectations with GoogleTest, so that an edit to any
 * preset shows up as a failure until the matching number or text here is changed too. The tests
 * look at the same table from several sides: the complete ordered list, rules for the texts, the
 * category lists, totals over all bands, and a chosen set of entries compared field by field. All
 * of them read the table through factoryPresets(), and the tests that need one particular entry go
 * through findPreset(). No test changes the table or leaves anything behind for another, so they
 * can run alone or in any order. Adding a preset means updating the ordered list, the category
 * sizes and the totals together.
 */
#include "dsp/FilterDesign.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <set>

using namespace vorant;

namespace
{
// Walks the table from the front and hands back the address of the first entry with this id, or
// nullptr if there is none. The pointer goes into the container that factoryPresets() refers to,
// so it stays usable after the return only because that function gives out the same object on each
// call, which CategoriesAndGenres checks. A linear search is enough here, and with unique ids the
// first match is also the only one.
const FactoryPreset* findPreset (const char* id)
{
    // Wrapping p.id in a juce::String makes the comparison look at the characters. Comparing two
    // const char pointers directly would compare addresses, and two equal ids stored in different
    // places would not match.
    for (const auto& p : factoryPresets())
        if (juce::String (p.id) == id)
            return &p;

    // Callers that take their id from a table test for this result with ASSERT_NE before they read
    // through the pointer, so a renamed or removed preset is reported by its id.
    return nullptr;
}
} // namespace

// Position, id, name and category of every entry: saved states and favourites refer to
// presets by id, and the browser lists them in this order.
TEST (FactoryPresets, EveryEntryIsAtItsPositionWithItsIdNameAndCategory)
{
    struct Row { const char* id; const char* name; const char* category; };
    // The order of the rows is part of the expectation, since row i is compared with preset i. A
    // category need not be one unbroken block: the six "drums.stem-" entries come after the film
    // entries, far from the other Drums entries. A preset inserted in the middle shifts all later
    // positions and makes each of them fail, while one appended at the end needs just one new row
    // here.
    const Row rows[] = {
        { "init.flat", "Init", "Init" },
        { "init.clean-start", "Clean Start", "Init" },
        { "init.mid-side-start", "Mid/Side Start", "Init" },
        { "vocals.clarity", "Vocal Clarity", "Vocals" },
        { "vocals.presence", "Vocal Presence", "Vocals" },
        { "vocals.air", "Vocal Air", "Vocals" },
        { "vocals.warmth", "Vocal Warmth", "Vocals" },
        { "vocals.de-esser", "Vocal De-Esser", "Vocals" },
        { "vocals.rap-presence", "Rap Vocal Presence", "Vocals" },
        { "vocals.mud-cut", "Vocal Mud Cut", "Vocals" },
        { "vocals.harshness-tamer", "Vocal Harshness Tamer", "Vocals" },
        { "vocals.spectral-resonance", "Vocal Resonance Tamer (Spectral)", "Vocals" },
        { "vocals.backing-tuck", "Backing Vocals Tuck", "Vocals" },
        { "vocals.podcast", "Podcast Voice", "Vocals" },
        { "vocals.female-sheen", "Female Vocal Sheen", "Vocals" },
        { "vocals.male-weight", "Male Vocal Weight", "Vocals" },
        { "vocals.dynamic-air", "Vocal Dynamic Air", "Vocals" },
        { "vocals.proximity-control", "Proximity Effect Control", "Vocals" },
        { "drums.kick-punch", "Kick Punch", "Drums" },
        { "drums.kick-sub", "Kick Sub Boost", "Drums" },
        { "drums.kick-click", "Kick Beater Click", "Drums" },
        { "drums.snare-snap", "Snare Snap", "Drums" },
        { "drums.snare-ring", "Snare Ring Control", "Drums" },
        { "drums.snare-body", "Snare Body", "Drums" },
        { "drums.rimshot-bite", "Rimshot Bite", "Drums" },
        { "drums.hihat-clean", "Hi-Hat Clean", "Drums" },
        { "drums.overheads-shine", "Overheads Shine", "Drums" },
        { "drums.tom-focus", "Tom Focus", "Drums" },
        { "drums.room-darken", "Drum Room Darken", "Drums" },
        { "drums.bus-punch", "Drum Bus Punch", "Drums" },
        { "drums.cymbal-tamer", "Cymbal Tamer", "Drums" },
        { "drums.percussion-sparkle", "Percussion Sparkle", "Drums" },
        { "bass.tight", "Tight Bass", "Bass" },
        { "bass.control", "Bass Control", "Bass" },
        { "bass.growl", "Bass Growl", "Bass" },
        { "bass.sub-focus", "Sub Focus", "Bass" },
        { "bass.808-weight", "808 Weight", "Bass" },
        { "bass.di-definition", "DI Bass Definition", "Bass" },
        { "bass.synth-clean", "Synth Bass Clean", "Bass" },
        { "bass.upright-wood", "Upright Bass Wood", "Bass" },
        { "bass.mono-low-end", "Bass Mono Low End", "Bass" },
        { "guitar.acoustic-shine", "Acoustic Guitar Shine", "Guitar" },
        { "guitar.acoustic-body", "Acoustic Guitar Body", "Guitar" },
        { "guitar.strum-in-mix", "Strummed Guitar in Mix", "Guitar" },
        { "guitar.electric-clarity", "Electric Guitar Clarity", "Guitar" },
        { "guitar.crunch-bite", "Crunch Guitar Bite", "Guitar" },
        { "guitar.heavy-tighten", "Heavy Guitar Tighten", "Guitar" },
        { "guitar.fizz-removal", "Guitar Fizz Removal", "Guitar" },
        { "guitar.clean-sparkle", "Clean Guitar Sparkle", "Guitar" },
        { "guitar.stereo-wide", "Stereo Guitars Wide", "Guitar" },
        { "keys.piano-clarity", "Piano Clarity", "Piano & Keys" },
        { "keys.piano-resonance", "Piano Resonance Control", "Piano & Keys" },
        { "keys.felt-piano", "Warm Felt Piano", "Piano & Keys" },
        { "keys.bright-pop-piano", "Bright Pop Piano", "Piano & Keys" },
        { "keys.upright-open", "Upright Piano Open", "Piano & Keys" },
        { "keys.e-piano-bark", "Electric Piano Bark", "Piano & Keys" },
        { "keys.organ-tame", "Organ Tame", "Piano & Keys" },
        { "keys.busy-mix", "Keys in a Busy Mix", "Piano & Keys" },
        { "synths.lead-cut-through", "Synth Lead Cut-Through", "Synths" },
        { "synths.pad-space", "Pad Space Maker", "Synths" },
        { "synths.pad-wide-shimmer", "Pad Wide Shimmer", "Synths" },
        { "synths.pluck-definition", "Pluck Definition", "Synths" },
        { "synths.supersaw-tamer", "Supersaw Harshness Tamer", "Synths" },
        { "synths.arp-sparkle", "Arp Sparkle", "Synths" },
        { "synths.reese-focus", "Reese Bass Focus", "Synths" },
        { "synths.brass-body", "Synth Brass Body", "Synths" },
        { "mixbus.tilt", "Mix Bus Tilt", "Mix Bus" },
        { "mixbus.cleanup", "Mix Bus Cleanup", "Mix Bus" },
        { "mixbus.smile", "Mix Bus Smile", "Mix Bus" },
        { "mixbus.mud-cut", "Mix Bus Mud Cut", "Mix Bus" },
        { "mixbus.flat-tilt", "Mix Bus Flat Tilt", "Mix Bus" },
        { "mixbus.mono-bass", "Mix Bus Mono Bass", "Mix Bus" },
        { "mixbus.width", "Mix Bus Width", "Mix Bus" },
        { "mixbus.vocal-pocket", "Instrument Bus Vocal Pocket", "Mix Bus" },
        { "mixbus.dynamic-low-end", "Mix Bus Dynamic Low End", "Mix Bus" },
        { "mixbus.harshness-control", "Mix Bus Harshness Control", "Mix Bus" },
        { "mastering.gentle-tilt", "Mastering Gentle Tilt", "Mastering" },
        { "mastering.flat-tilt-warm", "Mastering Flat Tilt Warm", "Mastering" },
        { "mastering.air", "Mastering Air", "Mastering" },
        { "mastering.low-end-tighten", "Mastering Low-End Tighten", "Mastering" },
        { "mastering.ms-width", "Mastering M/S Width", "Mastering" },
        { "mastering.warmth", "Mastering Warmth", "Mastering" },
        { "mastering.brighten", "Mastering Brighten", "Mastering" },
        { "mastering.dynamic-harshness", "Mastering Dynamic Harshness", "Mastering" },
        { "mastering.dynamic-low-end", "Mastering Dynamic Low End", "Mastering" },
        { "mastering.vinyl-safety", "Vinyl Pre-Master Safety", "Mastering" },
        { "mastering.loudness-prep", "Loudness Prep", "Mastering" },
        { "cleaning.rumble-remover", "Rumble Remover", "Cleaning" },
        { "cleaning.hum-50", "Hum Remover 50 Hz", "Cleaning" },
        { "cleaning.hum-60", "Hum Remover 60 Hz", "Cleaning" },
        { "cleaning.low-end-cleanup", "Low End Cleanup", "Cleaning" },
        { "cleaning.harshness-reduction", "Harshness Reduction", "Cleaning" },
        { "cleaning.hiss-reduction", "Hiss Softener", "Cleaning" },
        { "cleaning.plosive-control", "Plosive Pop Control", "Cleaning" },
        { "cleaning.whistle-notch", "Feedback Whistle Notch", "Cleaning" },
        { "cleaning.boxiness", "Boxiness Remover", "Cleaning" },
        { "cleaning.wind-noise", "Wind Noise Cut", "Cleaning" },
        { "creative.telephone", "Telephone", "Creative" },
        { "creative.lo-fi", "Lo-Fi Tone", "Creative" },
        { "creative.am-radio", "AM Radio", "Creative" },
        { "creative.megaphone", "Megaphone", "Creative" },
        { "creative.underwater", "Underwater", "Creative" },
        { "creative.band-pass-focus", "Band-Pass Focus", "Creative" },
        { "creative.resonant-low-pass", "Resonant Low Pass", "Creative" },
        { "creative.resonant-high-pass", "Resonant High Pass", "Creative" },
        { "creative.cassette", "Cassette Tone", "Creative" },
        { "creative.sidechain-bass-duck", "Sidechain Bass Duck", "Creative" },
        { "creative.sidechain-vocal-carve", "Sidechain Vocal Carve", "Creative" },
        { "film.dialogue-clarity", "Dialogue Clarity", "TV & Film" },
        { "film.dialogue-warmth", "Dialogue Warmth", "TV & Film" },
        { "film.lav-brighten", "Lavalier Brighten", "TV & Film" },
        { "film.boom-cleanup", "Boom Mic Cleanup", "TV & Film" },
        { "film.phone-call", "On-Screen Phone Call", "TV & Film" },
        { "film.walkie-talkie", "Walkie-Talkie", "TV & Film" },
        { "film.through-the-wall", "Through the Wall", "TV & Film" },
        { "film.broadcast-limit", "Broadcast Band Limit", "TV & Film" },
        { "film.tv-speaker", "TV Speaker", "TV & Film" },
        { "film.ambience-bed", "Ambience Bed", "TV & Film" },
        { "film.music-under-dialogue", "Music Under Dialogue", "TV & Film" },
        { "drums.stem-punch", "Drum Stem Punch", "Drums" },
        { "drums.stem-tight", "Drum Stem Tight & Modern", "Drums" },
        { "drums.stem-crisp", "Drum Stem Crisp & Bright", "Drums" },
        { "drums.stem-warm", "Drum Stem Warm Vintage", "Drums" },
        { "drums.stem-big-room", "Drum Stem Big Room", "Drums" },
        { "drums.stem-scooped", "Drum Stem Scooped", "Drums" },
        { "rap.vocal-upfront", "Rap Vocal Upfront", "Rap" },
        { "rap.adlibs", "Rap Ad-libs Thin & Bright", "Rap" },
        { "rap.drums-knock", "Rap Drums Knock", "Rap" },
        { "rap.bass-weight", "Rap Bass Weight", "Rap" },
        { "rap.beat-pocket", "Rap Beat Vocal Pocket", "Rap" },
        { "rap.mix-bus", "Rap Mix Bus", "Rap" },
        { "hiphop.vocal-warm", "Hip Hop Vocal Warm", "Hip Hop" },
        { "hiphop.boom-bap-drums", "Boom Bap Drums", "Hip Hop" },
        { "hiphop.sample-dust", "Hip Hop Sample Dust", "Hip Hop" },
        { "hiphop.bass-round", "Hip Hop Round Bass", "Hip Hop" },
        { "hiphop.keys-loops", "Hip Hop Keys & Loops", "Hip Hop" },
        { "hiphop.mix-bus-warm", "Hip Hop Mix Bus Warm", "Hip Hop" },
        { "trap.808-boom", "Trap 808 Boom", "Trap" },
        { "trap.hats-crisp", "Trap Hi-Hats Crisp", "Trap" },
        { "trap.vocal-air", "Trap Vocal Air", "Trap" },
        { "trap.snare-clap", "Trap Snare & Clap", "Trap" },
        { "trap.melody-room", "Trap Melody Make Room", "Trap" },
        { "trap.mix-bus", "Trap Mix Bus Sub & Air", "Trap" },
        { "rnb.vocal-silk", "R&B Vocal Silk", "R&B" },
        { "rnb.backing-stack", "R&B Backing Stack", "R&B" },
        { "rnb.drums-soft", "R&B Drums Soft Punch", "R&B" },
        { "rnb.bass-smooth", "R&B Bass Smooth", "R&B" },
        { "rnb.keys-warm", "R&B Keys Warm", "R&B" },
        { "rnb.mix-bus", "R&B Mix Bus Smooth", "R&B" },
        { "lofi.dusty-drums", "Lo-fi Dusty Drums", "Lo-fi" },
        { "lofi.mellow-keys", "Lo-fi Mellow Keys", "Lo-fi" },
        { "lofi.vinyl-tone", "Lo-fi Vinyl Tone", "Lo-fi" },
        { "lofi.warm-bass", "Lo-fi Warm Bass", "Lo-fi" },
        { "lofi.vocal-chop", "Lo-fi Vocal Chop", "Lo-fi" },
        { "lofi.bedroom-bus", "Lo-fi Bedroom Mix Bus", "Lo-fi" },
        { "ambient.pad-air", "Ambient Pad Air", "Ambient" },
        { "ambient.drone-warmth", "Ambient Drone Warmth", "Ambient" },
        { "ambient.texture-wide", "Ambient Texture Wide", "Ambient" },
        { "ambient.piano-soft", "Ambient Piano Soft", "Ambient" },
        { "ambient.reverb-return", "Ambient Reverb Return", "Ambient" },
        { "ambient.mix-bus-open", "Ambient Mix Bus Open", "Ambient" },
        { "jazz.upright-bass", "Jazz Upright Bass", "Jazz" },
        { "jazz.drums-natural", "Jazz Drums Natural", "Jazz" },
        { "jazz.sax-warm", "Jazz Sax Warm", "Jazz" },
        { "jazz.piano-woody", "Jazz Piano Woody", "Jazz" },
        { "jazz.vocal-intimate", "Jazz Vocal Intimate", "Jazz" },
        { "jazz.mix-bus-warm", "Jazz Mix Bus Warm", "Jazz" },
        { "rock.guitars-wall", "Rock Guitars Wall", "Rock" },
        { "rock.drums-big", "Rock Drums Big", "Rock" },
        { "rock.bass-grind", "Rock Bass Grind", "Rock" },
        { "rock.vocal-cut", "Rock Vocal Cut", "Rock" },
        { "rock.lead-solo", "Rock Lead Guitar Solo", "Rock" },
        { "rock.mix-bus", "Rock Mix Bus Energy", "Rock" },
        { "pop.vocal-shine", "Pop Vocal Shine", "Pop" },
        { "pop.drums-clean", "Pop Drums Clean", "Pop" },
        { "pop.bass-tight", "Pop Bass Tight", "Pop" },
        { "pop.synths-bright", "Pop Synths Bright", "Pop" },
        { "pop.acoustic", "Pop Acoustic Guitar", "Pop" },
        { "pop.mix-bus", "Pop Mix Bus Polish", "Pop" },
        { "edm.kick-club", "EDM Kick Club", "EDM" },
        { "edm.lead-cut", "EDM Lead Cut-Through", "EDM" },
        { "edm.supersaw-wide", "EDM Supersaw Wide", "EDM" },
        { "edm.sub-bass", "EDM Sub Bass Clean", "EDM" },
        { "edm.vocal-topline", "EDM Vocal Topline", "EDM" },
        { "edm.mix-bus", "EDM Mix Bus Loud & Bright", "EDM" },
    };

    const auto& presets = factoryPresets();
    // This has to be a fatal assertion, because the loop below runs over the presets and uses the
    // same index for rows. With one preset more than rows, the last step would read past the end
    // of the array.
    ASSERT_EQ (presets.size(), std::size (rows));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        // EXPECT_STREQ compares the text of the C strings, where EXPECT_EQ on const char pointers
        // would compare addresses. These checks are not fatal, so one run lists all positions that
        // differ; a long run of failures from one position onwards usually points to an inserted
        // or removed entry.
        EXPECT_STREQ (presets[i].id, rows[i].id) << "position " << i;
        EXPECT_STREQ (presets[i].name, rows[i].name) << "position " << i;
        EXPECT_STREQ (presets[i].category, rows[i].category) << "position " << i;
    }
}

// Checks rules that hold for each entry whatever its content, collecting ids, names and
// descriptions in sets as it goes so that a repeat is caught at its second appearance. The exact
// lengths of the longest name and description are compared after the loop.
TEST (FactoryPresets, IdsNamesAndDescriptionsAreUniqueAndWellFormed)
{
    // Maps the category shown to the user to the first part of the id. The two are not always the
    // same word in lower case: "Piano & Keys" goes with "keys", "TV & Film" with "film" and "R&B"
    // with "rnb", so the prefix can't be derived and a new category needs its own pair here.
    const std::map<juce::String, juce::String> prefixes {
        { "Init", "init" },      { "Vocals", "vocals" },       { "Drums", "drums" },   { "Bass", "bass" },
        { "Guitar", "guitar" },  { "Piano & Keys", "keys" },   { "Synths", "synths" }, { "Mix Bus", "mixbus" },
        { "Mastering", "mastering" }, { "Cleaning", "cleaning" }, { "Creative", "creative" }, { "TV & Film", "film" },
        { "Rap", "rap" },        { "Hip Hop", "hiphop" },      { "Trap", "trap" },     { "R&B", "rnb" },
        { "Lo-fi", "lofi" },     { "Ambient", "ambient" },     { "Jazz", "jazz" },     { "Rock", "rock" },
        { "Pop", "pop" },        { "EDM", "edm" },
    };
    // regex_match must cover the whole string, so an id has exactly one dot, lower-case letters
    // before it, and lower-case letters, digits or hyphens after it. "bass.808-weight" fits;
    // "808.bass" would not, because digits are allowed only in the second part.
    const std::regex idForm ("[a-z]+\\.[a-z0-9-]+");
    std::set<juce::String> ids, names, descriptions;
    size_t longestName = 0, longestDescription = 0;

    for (const auto& p : factoryPresets())
    {
        // Fatal on purpose: prefixes.at() two lines down throws std::out_of_range for a category
        // missing from the map. Stopping here instead gives a message with the id and the unknown
        // category.
        ASSERT_TRUE (prefixes.count (p.category) == 1) << p.id << " has category " << p.category;
        EXPECT_TRUE (std::regex_match (p.id, idForm)) << p.id;
        // The dot is added before comparing so that the prefix must end where the map says it
        // does. Without it, an id that starts with "rapid." would pass for the category Rap, whose
        // prefix is "rap".
        EXPECT_TRUE (juce::String (p.id).startsWith (prefixes.at (p.category) + ".")) << p.id;
        // insert() returns a pair whose second member is false if the value was already in the
        // set. The message therefore names the later of two equal entries, and the comparison is
        // case-sensitive.
        EXPECT_TRUE (ids.insert (p.id).second) << "id twice: " << p.id;
        EXPECT_TRUE (names.insert (p.name).second) << "name twice: " << p.name;
        EXPECT_TRUE (descriptions.insert (p.description).second) << "description twice: " << p.description;

        const juce::String description (p.description);
        // The final full stop is required of every description, so a text that ends in a unit or a
        // bracket still needs one after it.
        EXPECT_TRUE (description.isNotEmpty() && description.endsWithChar ('.')) << p.id;
        EXPECT_FALSE (description.containsChar ('"') || description.containsChar ('\\')) << p.id;
        // Goes byte by byte over the raw text and lets through printable ASCII only, 32 (space) to
        // 126 (tilde). A UTF-8 character such as a curly quote or a long dash consists of bytes
        // above 127, which are negative where char is signed; both readings fail one half of the
        // condition. Tabs and line breaks fail as well, being below 32.
        for (const char* c = p.description; *c != 0; ++c)
            EXPECT_TRUE (*c >= 32 && *c < 127) << p.id;

        // strlen counts bytes without the terminating zero. For descriptions this equals the
        // number of characters, as the loop above admits nothing but ASCII.
        longestName = std::max (longestName, std::strlen (p.name));
        longestDescription = std::max (longestDescription, std::strlen (p.description));
    }

    // An exact value, not an upper limit: a longer name fails, and so does shortening the longest
    // one. The 32 comes from "Vocal Resonance Tamer (Spectral)", which is 21 characters for the
    // first three words with their spaces, one more space, and 10 for the bracketed word.
    EXPECT_EQ (longestName, 32u);
    // Reached by the description of "vocals.dynamic-air". As with the names, the number has to be
    // changed whenever the longest text changes in either direction.
    EXPECT_EQ (longestDescription, 107u);
}

// Fixes the order of the categories, the genres as the tail of that list, and the number of
// presets in each category. It also checks that the accessors return one lasting object.
TEST (FactoryPresets, CategoriesAndGenres)
{
    // Equality of two StringArrays depends on order as well as content. The first twelve are
    // instruments and uses, the last ten are musical styles, and the check on presetGenres() below
    // relies on that split.
    const juce::StringArray categories { "Init", "Vocals", "Drums", "Bass", "Guitar", "Piano & Keys", "Synths",
                                         "Mix Bus", "Mastering", "Cleaning", "Creative", "TV & Film", "Rap",
                                         "Hip Hop", "Trap", "R&B", "Lo-fi", "Ambient", "Jazz", "Rock", "Pop", "EDM" };
    EXPECT_EQ (presetCategories(), categories);

    // Works on a copy, because removeRange changes the array it is called on. Taking away 12 of
    // the 22 categories from the front leaves Rap to EDM, so a new category placed before Rap also
    // requires a larger count here.
    juce::StringArray lastTen (presetCategories());
    lastTen.removeRange (0, 12);
    EXPECT_EQ (presetGenres(), lastTen);
    // Compares addresses, not content: two calls must give references to the same object. Code
    // that keeps a pointer to an entry between calls, as findPreset() does for its callers,
    // depends on this.
    EXPECT_EQ (&presetCategories(), &presetCategories());
    EXPECT_EQ (&factoryPresets(), &factoryPresets());

    // The index operator of std::map starts a missing key at 0, so the counting needs no
    // preparation, and a category without presets reads as 0 below instead of failing to be found.
    std::map<juce::String, int> sizes;
    for (const auto& p : factoryPresets())
        ++sizes[p.category];

    // Entry i belongs to categories[i], so the two lists must grow together and keep the same
    // order. Drums has 20 because its 14 early entries and the 6 stem entries further down the
    // table are counted together. The 22 numbers add up to 185, the table size that the next test
    // expects.
    const int expected[] = { 3, 15, 20, 9, 9, 8, 8, 10, 11, 10, 11, 11, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 };
    for (int i = 0; i < categories.size(); ++i)
        EXPECT_EQ (sizes[categories[i]], expected[i]) << categories[i];
}

// The composition of the whole table: sizes, types, placements, dynamics and value ranges.
TEST (FactoryPresets, CompositionOfTheWholeTable)
{
    // All of these are filled in one pass and compared after it. A set is used for slopes, where
    // it matters which values occur, and a multiset for the Q values, where the number of
    // occurrences is checked too. The map keys are plain ints so that filter types and placements
    // can be counted without a fixed array size.
    std::map<size_t, int> entriesWithBands;
    std::map<int, int> types, placements, dynamicTypes;
    std::map<int, std::set<int>> slopes;
    std::map<int, std::multiset<float>> qs;
    int bands = 0, dynamicBands = 0, dynamicEntries = 0, sidechain = 0, spectral = 0, autoTiming = 0, freeTrigger = 0;
    int dynamicWithGain = 0;
    // The starting values lie outside what a band can have, so the first band replaces them. If
    // the maximum gain started at 0, a table with nothing but cuts would report 0 instead of its
    // real maximum.
    float minFreq = 1.0e9f, maxFreq = 0.0f, minGain = 100.0f, maxGain = -100.0f;

    for (const auto& p : factoryPresets())
    {
        // Presets are expected to leave the overall level alone: the output gain must be exactly 0
        // and automatic gain off, so any change in loudness comes from the bands.
        EXPECT_EQ (p.outputGain, 0.0f) << p.id;
        EXPECT_FALSE (p.autoGain) << p.id;
        // An entry without bands is counted under key 0. There must be one such entry,
        // "init.flat", for which the inner loop does not run at all.
        ++entriesWithBands[p.bands.size()];
        bool hasDynamic = false;

        for (const auto& b : p.bands)
        {
            ++bands;
            ++types[b.type];
            ++placements[b.placement];
            slopes[b.type].insert (b.slope);
            qs[b.type].insert (b.q);
            minFreq = std::min (minFreq, b.freq);
            maxFreq = std::max (maxFreq, b.freq);
            minGain = std::min (minGain, b.gain);
            maxGain = std::max (maxGain, b.gain);

            EXPECT_TRUE (b.used && b.on && ! b.analog) << p.id;
            // These are outer limits for one band, tested here so that a failure can name its
            // preset. The minimum and maximum after the loop are much narrower, 18 to 20000 for
            // the frequency, but can't tell which entry broke them.
            EXPECT_TRUE (b.freq >= 10.0f && b.freq <= 40000.0f && b.q >= 0.025f && b.q <= 40.0f) << p.id;
            EXPECT_TRUE (b.threshold >= -80.0f && b.threshold <= 0.0f && b.range >= -30.0f && b.range <= 30.0f) << p.id;
            EXPECT_TRUE (b.attack >= 0.1f && b.attack <= 500.0f && b.release >= 5.0f && b.release <= 5000.0f) << p.id;
            EXPECT_TRUE (b.placement == placeStereo || b.placement == placeMid || b.placement == placeSide) << p.id;

            if (b.dynamic)
            {
                // A dynamic band moves its gain, so its type must be one for which isGainType() is
                // true. Cuts, for example, do not appear among the dynamic types counted below.
                EXPECT_TRUE (isGainType (b.type)) << p.id << ": dynamics only on gain types";
                hasDynamic = true;
                ++dynamicBands;
                ++dynamicTypes[b.type];
                // Most dynamic bands rest at gain 0 and act through their range alone. The single
                // exception expected below is the air shelf of "vocals.dynamic-air", which has a
                // static gain of 4.5 and a range of -6.
                dynamicWithGain += b.gain != 0.0f ? 1 : 0;
            }
            else
            {
                // A static band must not carry settings that matter only to dynamics. The switches
                // are off and threshold, range, attack and release sit at one common set of
                // values, so a number left behind after dynamics were turned off is noticed. The
                // exact float comparison works because these four values are whole numbers.
                EXPECT_FALSE (b.sidechain || b.spectral || b.autoTiming || b.freeTrigger) << p.id << ": switch on a static band";
                EXPECT_TRUE (b.threshold == -30.0f && b.range == -6.0f && b.attack == 10.0f && b.release == 150.0f) << p.id;
            }

            // Reads as "if the trigger is not free, its limits are 200 and 5000". It applies to
            // static and dynamic bands alike, and only a band with freeTrigger may have limits of
            // its own, such as 5000 to 9000 in "vocals.dynamic-air".
            EXPECT_TRUE (b.freeTrigger || (b.triggerLow == 200.0f && b.triggerHigh == 5000.0f)) << p.id;

            // A bool adds as 0 or 1, so each sum is the number of bands with that switch on.
            sidechain += b.sidechain;
            spectral += b.spectral;
            autoTiming += b.autoTiming;
            freeTrigger += b.freeTrigger;
        }

        // Counts the preset once however many dynamic bands it has. That is why the totals below
        // differ: 29 dynamic bands are spread over 25 entries.
        dynamicEntries += hasDynamic;
    }

    // The totals below depend on each other, which helps when updating them. The entries per band
    // count add up to 185, and weighted by their keys they give the number of bands: 13 + 52 + 183
    // + 256 + 90 + 12 = 606. The types and the placements must each add up to 606 as well.
    EXPECT_EQ (factoryPresets().size(), 185u);
    EXPECT_EQ (bands, 606);
    // The extra parentheses around the expected maps are needed. The preprocessor does not treat
    // braces as grouping, so it would split the initialiser at its commas and pass too many
    // arguments to the macro.
    EXPECT_EQ (entriesWithBands, (std::map<size_t, int> { { 0, 1 }, { 1, 13 }, { 2, 26 }, { 3, 61 }, { 4, 64 }, { 5, 18 }, { 6, 2 } }));
    EXPECT_EQ (types, (std::map<int, int> { { bell, 293 }, { lowCut, 150 }, { highShelf, 86 }, { highCut, 41 }, { lowShelf, 19 },
                                            { notch, 11 }, { flatTilt, 3 }, { tiltShelf, 2 }, { bandPass, 1 } }));
    EXPECT_EQ (placements, (std::map<int, int> { { placeStereo, 583 }, { placeSide, 19 }, { placeMid, 4 } }));
    EXPECT_EQ (dynamicBands, 29);
    EXPECT_EQ (dynamicEntries, 25);
    // Adds up to the 29 dynamic bands above, and the map comparison also fails if a dynamic band
    // of a fourth type turns up.
    EXPECT_EQ (dynamicTypes, (std::map<int, int> { { bell, 25 }, { highShelf, 2 }, { lowShelf, 2 } }));
    EXPECT_EQ (dynamicWithGain, 1);
    EXPECT_EQ (sidechain, 3);
    EXPECT_EQ (spectral, 1);
    EXPECT_EQ (autoTiming, 1);
    EXPECT_EQ (freeTrigger, 1);
    // The lowest frequency belongs to the low cut of "mastering.air" and the highest is that of
    // the high cut in "init.clean-start". Both are exact, so moving either band means changing the
    // number here.
    EXPECT_EQ (minFreq, 18.0f);
    EXPECT_EQ (maxFreq, 20000.0f);
    EXPECT_EQ (minGain, -8.0f);
    EXPECT_EQ (maxGain, 9.0f);

    // Compares sets, so a slope that no longer occurs fails just as a new one does. Adding another
    // band with a slope already listed changes nothing here.
    EXPECT_EQ (slopes[lowCut], (std::set<int> { 12, 18, 24, 36, 48, brickwallSlope }));
    EXPECT_EQ (slopes[highCut], (std::set<int> { 12, 18, 24, 36, brickwallSlope }));
    EXPECT_EQ (slopes[lowShelf], (std::set<int> { 12 }));
    EXPECT_EQ (slopes[highShelf], (std::set<int> { 6, 12 }));
    // The set above shows that a high shelf with slope 6 exists but not where. This ties it to the
    // second band of "mastering.air", whose description promises a wide, smooth shelf.
    EXPECT_EQ (findPreset ("mastering.air")->bands[1].slope, 6);
    EXPECT_EQ (slopes[tiltShelf], (std::set<int> { 6 }));
    for (int type : { bell, notch, bandPass, flatTilt })
        EXPECT_EQ (slopes[type], (std::set<int> { 12 })) << type;

    // Reduces the multiset to its distinct values, for types where the number of occurrences is of
    // no interest.
    const auto qSet = [&] (int type) { return std::set<float> (qs[type].begin(), qs[type].end()); };
    // Counted over both cut types together. One of the two is the low pass of
    // "creative.resonant-low-pass", where the high Q makes the resonance.
    EXPECT_EQ (qs[lowCut].count (4.0f) + qs[highCut].count (4.0f), 2u);
    // The other cuts, 150 + 41 - 2 = 189, must all have 0.7071, so no third Q value can hide among
    // them. The lookup is by exact float, which works because the same literal is used on both
    // sides; a Q computed as one over the square root of two is a slightly different number and
    // would not be counted.
    EXPECT_EQ (qs[lowCut].count (0.7071f) + qs[highCut].count (0.7071f), 150u + 41u - 2u);
    for (int type : { lowShelf, highShelf, tiltShelf })
        EXPECT_EQ (qSet (type), (std::set<float> { 0.7071f })) << type;
    EXPECT_EQ (qSet (flatTilt), (std::set<float> { 1.0f }));
    EXPECT_EQ (qSet (notch), (std::set<float> { 15.0f, 20.0f }));
    EXPECT_EQ (qSet (bandPass), (std::set<float> { 1.2f }));
    // A multiset is sorted, so its first and last elements are the smallest and the largest bell
    // Q. The values in between are left open, since bells are tuned individually.
    EXPECT_EQ (*qs[bell].begin(), 0.5f);
    EXPECT_EQ (*qs[bell].rbegin(), 8.0f);
}

// Compares the exact wording for the same 24 entries whose bands are checked in the next test.
// Many of these texts quote settings, for example 6.5 kHz for the de-esser or 5-9 kHz for the
// trigger range of the dynamic air shelf, so retuning such a band usually means editing the text
// here and the row there.
TEST (FactoryPresets, GivenEntriesHaveTheirDescriptions)
{
    struct Row { const char* id; const char* description; };
    const Row rows[] = {
        { "init.flat", "Empty starting point: no bands, unity gain." },
        { "init.clean-start", "Subsonic low cut at 20 Hz and a gentle 20 kHz high cut, otherwise flat." },
        { "init.mid-side-start", "Neutral Mid and Side bells ready to shape, plus a Side low cut at 100 Hz." },
        { "vocals.clarity", "Clears rumble and boxiness and lifts presence for a forward lead vocal." },
        { "vocals.de-esser", "Dynamic cut at 6.5 kHz that reacts only to loud sibilants. Adjust THRESH to your level." },
        { "vocals.spectral-resonance", "Spectral dynamics from 1 to 6 kHz: only the single ringing frequencies that stick out are turned down." },
        { "vocals.dynamic-air", "Bright air shelf that steps back only while S and T sounds (5-9 kHz) are loud: air without harsh sibilance." },
        { "vocals.proximity-control", "Dynamic low shelf that reduces boom only when the singer moves close to the mic." },
        { "bass.mono-low-end", "Removes stereo information below 120 Hz (Side low cut) for a centred low end." },
        { "mixbus.tilt", "Tilt around 800 Hz: about 3 dB brighter on top and 3 dB leaner below." },
        { "mixbus.flat-tilt", "Even tilt of 0.8 dB per octave around 1 kHz: brighter and lighter without a shelf corner anywhere." },
        { "mastering.air", "Wide, smooth air shelf with subsonic protection." },
        { "mastering.ms-width", "Wider top in the Side channel, mono low end, slightly calmer Mid." },
        { "cleaning.hum-50", "Narrow notches at 50 Hz and its harmonics (European mains)." },
        { "cleaning.hum-60", "Narrow notches at 60 Hz and its harmonics (North American mains)." },
        { "cleaning.whistle-notch", "Very narrow notch to start a ring-out; sweep it to the ringing frequency." },
        { "creative.band-pass-focus", "Isolates one region with a band pass; automate FREQ for sweeps." },
        { "creative.resonant-low-pass", "Resonant 24 dB/oct low pass; automate FREQ for filter sweeps." },
        { "creative.sidechain-bass-duck", "Bass dips around 70 Hz when the kick on the sidechain input hits. Route the kick to VORANT's sidechain." },
        { "film.broadcast-limit", "Brickwall cuts at 30 Hz and 15 kHz, the band of FM radio and many broadcast chains." },
        { "film.music-under-dialogue", "On a music track: dips the speech range while dialogue on the sidechain input is present." },
        { "drums.stem-tight", "For a whole drum stem: controlled lows, a clean low-mid hole and bright, modern top." },
        { "rap.vocal-upfront", "Lead rap vocal right in front: no boom, strong presence, air, and sharp S sounds held back dynamically." },
        { "edm.mix-bus", "Whole EDM mix: heavy sub, clean low mids, bright top." },
    };

    for (const auto& row : rows)
    {
        const auto* preset = findPreset (row.id);
        // Ends the test at the first id that is not found, as the next line reads through the
        // pointer. The wording check after it is not fatal, so several changed texts are reported
        // in one run.
        ASSERT_NE (preset, nullptr) << row.id;
        EXPECT_STREQ (preset->description, row.description) << row.id;
    }
}

// Checks chosen entries in full. A first pass works out from the rows how many bands each entry
// must have, and a second builds the expected band for each row and compares it as a whole. The
// first pass has to come first, because it also establishes that each id exists.
TEST (FactoryPresets, GivenEntriesBandForBand)
{
    // The rows are filled by position, so the order of the fields is what gives each number its
    // meaning. Swapping two neighbouring floats, such as threshold and range, still compiles and
    // shows up only as a failed comparison.
    struct Row
    {
        const char* id;
        // Counts from 0 and is used directly as the index into the bands of the preset.
        size_t slot;
        int type;
        float freq, gain, q;
        int slope, placement;
        bool dynamic;
        // For static bands these are -30, -6, 10 and 150, the same resting values that
        // CompositionOfTheWholeTable demands. Rows that differ, such as -34, -9, 1 and 60 for the
        // de-esser, belong to dynamic bands.
        float threshold, range, attack, release;
        bool sidechain, autoTiming, freeTrigger;
        float triggerLow, triggerHigh;
        bool spectral;
    };
    // An entry that appears here must have a row for each of its bands, because the expected count
    // is taken from its highest slot. The two hum entries show a regular pattern: the notch in
    // slot n sits at n + 1 times the mains frequency, so 50 to 250 and 60 to 300. The slope 1000
    // of "film.broadcast-limit" has to agree with brickwallSlope, as the composition test accepts
    // no other value outside the ordinary slopes.
    const Row rows[] = {
        { "init.clean-start", 0, lowCut, 20, 0, 0.7071f, 24, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "init.clean-start", 1, highCut, 20000, 0, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "init.mid-side-start", 0, lowCut, 100, 0, 0.7071f, 12, placeSide, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "init.mid-side-start", 1, bell, 1000, 0, 1.0f, 12, placeMid, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "init.mid-side-start", 2, bell, 6000, 0, 1.0f, 12, placeSide, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.clarity", 0, lowCut, 90, 0, 0.7071f, 18, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.clarity", 1, bell, 300, -4, 1.2f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.clarity", 2, bell, 3200, 4.5, 1.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.clarity", 3, highShelf, 10000, 3, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.de-esser", 0, lowCut, 80, 0, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.de-esser", 1, bell, 6500, 0, 3.0f, 12, placeStereo, true, -34, -9, 1, 60, false, false, false, 200, 5000, false },
        { "vocals.spectral-resonance", 0, lowCut, 80, 0, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.spectral-resonance", 1, bell, 2500, 0, 0.5f, 12, placeStereo, true, -38, -8, 3, 80, false, false, false, 200, 5000, true },
        { "vocals.dynamic-air", 0, lowCut, 90, 0, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.dynamic-air", 1, highShelf, 10000, 4.5, 0.7071f, 12, placeStereo, true, -32, -6, 1, 80, false, true, true, 5000, 9000, false },
        { "vocals.proximity-control", 0, lowCut, 50, 0, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "vocals.proximity-control", 1, lowShelf, 180, 0, 0.7071f, 12, placeStereo, true, -30, -6, 10, 200, false, false, false, 200, 5000, false },
        { "bass.mono-low-end", 0, lowCut, 30, 0, 0.7071f, 24, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "bass.mono-low-end", 1, lowCut, 120, 0, 0.7071f, 24, placeSide, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "mixbus.tilt", 0, tiltShelf, 800, 6, 0.7071f, 6, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "mixbus.flat-tilt", 0, flatTilt, 1000, 8, 1.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "mastering.air", 0, lowCut, 18, 0, 0.7071f, 24, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "mastering.air", 1, highShelf, 16000, 1.5, 0.7071f, 6, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "mastering.ms-width", 0, lowCut, 120, 0, 0.7071f, 12, placeSide, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "mastering.ms-width", 1, bell, 3000, -0.5, 0.8f, 12, placeMid, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "mastering.ms-width", 2, highShelf, 8000, 1.5, 0.7071f, 12, placeSide, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-50", 0, notch, 50, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-50", 1, notch, 100, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-50", 2, notch, 150, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-50", 3, notch, 200, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-50", 4, notch, 250, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-60", 0, notch, 60, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-60", 1, notch, 120, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-60", 2, notch, 180, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-60", 3, notch, 240, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.hum-60", 4, notch, 300, 0, 15.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "cleaning.whistle-notch", 0, notch, 2500, 0, 20.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "creative.band-pass-focus", 0, bandPass, 1000, 0, 1.2f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "creative.resonant-low-pass", 0, highCut, 2000, 0, 4.0f, 24, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "creative.sidechain-bass-duck", 0, bell, 70, 0, 1.0f, 12, placeStereo, true, -30, -8, 1, 120, true, false, false, 200, 5000, false },
        { "film.broadcast-limit", 0, lowCut, 30, 0, 0.7071f, 1000, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "film.broadcast-limit", 1, highCut, 15000, 0, 0.7071f, 1000, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "film.music-under-dialogue", 0, bell, 2000, 0, 0.8f, 12, placeStereo, true, -35, -6, 10, 250, true, false, false, 200, 5000, false },
        { "drums.stem-tight", 0, lowCut, 40, 0, 0.7071f, 24, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "drums.stem-tight", 1, bell, 80, 4, 1.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "drums.stem-tight", 2, bell, 250, -6, 0.8f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "drums.stem-tight", 3, bell, 1000, -2, 1.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "drums.stem-tight", 4, bell, 5000, 5, 0.9f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "drums.stem-tight", 5, highShelf, 12000, 5, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "rap.vocal-upfront", 0, lowCut, 100, 0, 0.7071f, 18, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "rap.vocal-upfront", 1, bell, 250, -4, 1.0f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "rap.vocal-upfront", 2, bell, 3000, 5, 0.8f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "rap.vocal-upfront", 3, highShelf, 10000, 4, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "rap.vocal-upfront", 4, bell, 6500, 0, 4.0f, 12, placeStereo, true, -28, -5, 1, 60, false, false, false, 200, 5000, false },
        { "edm.mix-bus", 0, lowShelf, 60, 4, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "edm.mix-bus", 1, bell, 350, -3, 0.8f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
        { "edm.mix-bus", 2, highShelf, 10000, 4.5, 0.7071f, 12, placeStereo, false, -30, -6, 10, 150, false, false, false, 200, 5000, false },
    };

    // "init.flat" has no bands and so can have no row. Entering it by hand with 0 is what gets its
    // emptiness checked.
    std::map<juce::String, size_t> bandsPerEntry { { "init.flat", 0 } };
    // Keeps the highest slot plus one for each id. For "cleaning.hum-50" the slots 0 to 4 raise
    // the value from 0 to 5. Taking the maximum makes the result independent of the order of the
    // rows.
    for (const auto& r : rows)
        bandsPerEntry[r.id] = std::max (bandsPerEntry[r.id], r.slot + 1);

    for (const auto& [id, count] : bandsPerEntry)
    {
        // toRawUTF8() points into the String held by the map, which stays unchanged during the
        // loop, so the pointer is valid for the search.
        const auto* preset = findPreset (id.toRawUTF8());
        ASSERT_NE (preset, nullptr) << id;
        // Catches bands that a preset has beyond its rows, which the loop over the rows would
        // never look at.
        EXPECT_EQ (preset->bands.size(), count) << id;
    }

    for (const auto& r : rows)
    {
        // Can be read through without a test for nullptr: each id in rows was entered into
        // bandsPerEntry, and the loop above ends the test if one of them is missing.
        const auto& bands = findPreset (r.id)->bands;
        // The band count above is checked without stopping the test, so a preset with too few
        // bands still gets here. This keeps the index below within the container.
        ASSERT_LT (r.slot, bands.size()) << r.id;

        // Starts from a default BandSettings and sets each field that a row has, plus used. What
        // is not set, such as on and analog, stays at its default, so the band in the table is
        // expected to have the default there too. A new field that presets make use of needs a
        // column in Row and an assignment here.
        BandSettings expected;
        expected.used = true;
        expected.type = r.type;
        expected.freq = r.freq;
        expected.gain = r.gain;
        expected.q = r.q;
        expected.slope = r.slope;
        expected.placement = r.placement;
        expected.dynamic = r.dynamic;
        expected.threshold = r.threshold;
        expected.range = r.range;
        expected.attack = r.attack;
        expected.release = r.release;
        expected.sidechain = r.sidechain;
        expected.autoTiming = r.autoTiming;
        expected.freeTrigger = r.freeTrigger;
        expected.triggerLow = r.triggerLow;
        expected.triggerHigh = r.triggerHigh;
        expected.spectral = r.spectral;
        // Comparing the whole struct covers every field that its operator== looks at, but a
        // failure tells only which band differs, not which value. The message counts bands from 1,
        // so "band 2" is the row with slot 1.
        EXPECT_TRUE (bands[r.slot] == expected) << r.id << " band " << r.slot + 1;
    }
}
