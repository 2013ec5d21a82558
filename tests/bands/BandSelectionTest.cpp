/*
 * Pins down the rules of the band selection, a bit set plus one primary band. The primary is a
 * selected band, or -1 when nothing is selected, and listeners hear of an operation only if the
 * bits or the primary changed. A table runs single operations from a given start, and the prune
 * tests free bands in a real processor and check what stays selected.
 */
#include "BandRig.h"

#include "bands/BandSelection.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vorant;

namespace
{
// Bit b stands for band b, so { 2, 5 } gives 4 + 32 = 36. Each band must be 0 to 31, since a shift
// outside that range is undefined.
uint32_t bitsOf (std::initializer_list<int> bands)
{
    uint32_t bits = 0;
    for (const int b : bands)
        bits |= uint32_t { 1 } << b;
    return bits;
}

// The rows below fill these fields by position, so the order here must match them. The start is
// applied through set before the operation runs.
struct Case
{
    const char* name;
    std::vector<int> start;
    int startPrimary;
    std::function<void (BandSelection&)> operation;
    uint32_t bits;
    int primary;
};
} // namespace

TEST (BandSelection, OperationsKeepTheInvariantAndNotifyOnlyOnChange)
{
    // Bands run from 0 to 23. An index outside them empties the selection in selectOnly but is
    // ignored by toggle. In set, 30 would still fit into the 32 bits, so it has to be dropped by a
    // range check. When the wanted primary is not selected, the lowest band takes over: { 7, 2 }
    // with 9 gives 2.
    const Case cases[] = {
        { "selectOnly from nothing", {}, -1, [] (auto& s) { s.selectOnly (3); }, bitsOf ({ 3 }), 3 },
        { "selectOnly the same band", { 3 }, 3, [] (auto& s) { s.selectOnly (3); }, bitsOf ({ 3 }), 3 },
        { "selectOnly -1 empties", { 2, 5 }, 5, [] (auto& s) { s.selectOnly (-1); }, 0, -1 },
        { "selectOnly 24 empties", { 2 }, 2, [] (auto& s) { s.selectOnly (24); }, 0, -1 },
        { "toggle adds and makes primary", { 2 }, 2, [] (auto& s) { s.toggle (5); }, bitsOf ({ 2, 5 }), 5 },
        { "toggle off the primary: lowest left", { 2, 5, 7 }, 5, [] (auto& s) { s.toggle (5); }, bitsOf ({ 2, 7 }), 2 },
        { "toggle off another band", { 2, 5, 7 }, 5, [] (auto& s) { s.toggle (7); }, bitsOf ({ 2, 5 }), 5 },
        { "toggle off the only band", { 3 }, 3, [] (auto& s) { s.toggle (3); }, 0, -1 },
        { "toggle outside the bands", { 3 }, 3, [] (auto& s) { s.toggle (24); s.toggle (-1); }, bitsOf ({ 3 }), 3 },
        { "setPrimary of a selected band", { 2, 5, 7 }, 5, [] (auto& s) { s.setPrimary (7); }, bitsOf ({ 2, 5, 7 }), 7 },
        { "setPrimary of the primary", { 2, 5 }, 5, [] (auto& s) { s.setPrimary (5); }, bitsOf ({ 2, 5 }), 5 },
        { "setPrimary of an unselected band", { 2, 5 }, 5, [] (auto& s) { s.setPrimary (4); }, bitsOf ({ 2, 5 }), 5 },
        { "set drops duplicates and strangers", {}, -1, [] (auto& s) { s.set ({ 7, 2, 2, 30, -1 }, 7); }, bitsOf ({ 2, 7 }), 7 },
        { "set with an unselected preference", { 4 }, 4, [] (auto& s) { s.set ({ 7, 2 }, 9); }, bitsOf ({ 2, 7 }), 2 },
        { "set to nothing", { 4 }, 4, [] (auto& s) { s.set ({}, 4); }, 0, -1 },
        { "set to what is selected", { 1, 23 }, 23, [] (auto& s) { s.set ({ 23, 1 }, 23); }, bitsOf ({ 1, 23 }), 23 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandSelection selection;
        selection.set (c.start, c.startPrimary);
        const auto bitsBefore = selection.bits;
        const auto primaryBefore = selection.primary;

        int changes = 0;
        // Attached after the start is set, so that only the operation is counted.
        selection.onChange = [&] { ++changes; };
        c.operation (selection);

        EXPECT_EQ (selection.bits, c.bits);
        EXPECT_EQ (selection.primary, c.primary);
        // One call at most, even when bits and primary both change, as in toggling off the
        // primary.
        EXPECT_EQ (changes, (c.bits != bitsBefore || c.primary != primaryBefore) ? 1 : 0);
    }
}

TEST (BandSelection, ReadsTheSet)
{
    BandSelection selection;
    EXPECT_EQ (selection.count(), 0);
    EXPECT_FALSE (selection.isMultiple());
    EXPECT_TRUE (selection.selected().empty());

    selection.set ({ 23, 0, 9 }, 9);
    EXPECT_EQ (selection.selected(), (std::vector<int> { 0, 9, 23 }));
    EXPECT_EQ (selection.count(), 3);
    EXPECT_TRUE (selection.isMultiple());
    EXPECT_TRUE (selection.contains (23));
    EXPECT_FALSE (selection.contains (24));
    EXPECT_FALSE (selection.contains (-1));
    EXPECT_FALSE (selection.contains (1));
}

using BandSelectionPrune = vorant::test::BandRig;
using vorant::test::band;

TEST_F (BandSelectionPrune, FreedPrimaryGivesWayToTheLowestRemainingBand)
{
    for (const int b : { 2, 5, 7 })
        put (b, band (bell, 1000.0f));

    auto& selection = actions.selection;
    selection.set ({ 2, 5, 7 }, 5);
    // The set call above has already notified, so the count starts afresh.
    selectionChanges = 0;

    selection.prune (processor);
    EXPECT_EQ (selectionChanges, 0) << "nothing is free, nothing changes";

    put (5, BandSettings {}); // freed by other means, as an undo or a preset load would
    selection.prune (processor);
    EXPECT_EQ (selection.selected(), (std::vector<int> { 2, 7 }));
    EXPECT_EQ (selection.primary, 2);
    EXPECT_EQ (selectionChanges, 1);

    // Two bands leave before a single prune, which must report them as one change.
    put (2, BandSettings {});
    put (7, BandSettings {});
    selection.prune (processor);
    EXPECT_EQ (selection.bits, 0u);
    EXPECT_EQ (selection.primary, -1);
    EXPECT_EQ (selectionChanges, 2);
}

TEST_F (BandSelectionPrune, KeepsThePrimaryWhenAnotherBandLeaves)
{
    for (const int b : { 2, 5, 7 })
        put (b, band (bell, 1000.0f));

    // The primary is the highest band here, so falling back to the lowest one whenever a band
    // leaves would show up as 5.
    actions.selection.set ({ 2, 5, 7 }, 7);
    put (2, BandSettings {});
    actions.selection.prune (processor);

    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 5, 7 }));
    EXPECT_EQ (actions.selection.primary, 7);
}
