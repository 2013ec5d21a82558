#pragma once

namespace vorant
{
/** Item ids of the frequency graph's add-band and band menus: the single items, and the first
    id of each list (its items add their list index: a band type, a slope-list index or a
    placement). */
namespace GraphMenuId
{
    enum : int
    {
        enabled = 1, dynamic = 2, solo = 3, duplicate = 4, copy = 5, paste = 6, reset = 7, deleteBands = 8,
        removeAll = 9, selectOnly = 10, selectAll = 11, splitLeftRight = 20, splitMidSide = 21,
        firstType = 100, firstSlope = 200, firstPlacement = 300
    };
}
} // namespace vorant
