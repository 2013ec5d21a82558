#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vorant { class EqProcessor; }

namespace vorant
{

/** Whether a band's "used" parameter reads on (0.5 or more, as readBand reads it); false for
    an index outside 0..23. Message thread. */
bool isBandUsed (EqProcessor& processor, int band);

/**
    The editor's band selection: a set of up to 24 selected bands and a primary band, the one
    the band editor shows and linked edits follow.

    Invariant: when the set is not empty the primary band is one of its members; when it is
    empty the primary band is -1. Every operation below keeps it, and calls onChange once at
    its end when the set or the primary band differs from what it was at its start, never
    otherwise. The selection is not saved and is not part of an undo step.

    Message thread only.
*/
struct BandSelection
{
    /** Called after an operation changed the set or the primary band. May be empty. */
    std::function<void()> onChange;

    /** Bit i set: band i is selected. Only bits 0..23 are ever set. */
    uint32_t bits = 0;

    /** The primary band, -1 while nothing is selected. */
    int32_t primary = -1;

    /** Exactly that band, primary; an index outside 0..23 (callers pass -1) selects nothing. */
    void selectOnly (int band);

    /** Flips a band in 0..23; a band that becomes selected becomes primary; when the primary
        band leaves, the lowest remaining one becomes primary (-1 when none remains). */
    void toggle (int band);

    /** Makes a selected band primary; anything else is ignored. */
    void setPrimary (int band);

    /** The set becomes the listed indices in 0..23 (duplicates harmless); the primary is the
        preferred band when it is selected, else the lowest selected band, else -1. */
    void set (const std::vector<int>& bands, int preferredPrimary);

    /** The selected indices, ascending. */
    std::vector<int> selected() const;

    /** Drops every selected band that is free; the old primary stays primary when it is
        still selected, else the lowest remaining band takes its place. */
    void prune (EqProcessor& processor);

    int count() const noexcept;
    bool isMultiple() const noexcept { return count() > 1; }
    bool contains (int band) const noexcept;

private:
    /** Runs onChange when the state differs from the one captured at an operation's start. */
    void notifyIfChanged (uint32_t bitsBefore, int32_t primaryBefore);
};

} // namespace vorant
