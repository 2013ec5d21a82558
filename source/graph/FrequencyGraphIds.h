#pragma once

/** Component id of the frequency graph itself: one control that takes the pointer, the wheel
    and the keys. */
namespace vorant::ids::graph
{
inline constexpr const char* display = "graph.display";
} // namespace vorant::ids::graph
