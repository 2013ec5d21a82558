/*
 * Gathers the bar's component ids as inline string constants under one "bar." prefix, so that a
 * control can be named by a fixed id that does not change with the language.
 */
#pragma once

/** Component ids of the standalone bar's controls. */
namespace vorant::ids::bar
{
inline constexpr const char* source = "bar.source";
inline constexpr const char* open = "bar.open";
inline constexpr const char* play = "bar.play";
inline constexpr const char* stop = "bar.stop";
inline constexpr const char* loop = "bar.loop";
inline constexpr const char* exportFile = "bar.export";
inline constexpr const char* audioSettings = "bar.audioSettings";
inline constexpr const char* reference = "bar.reference";
inline constexpr const char* mixRef = "bar.mixRef";
} // namespace vorant::ids::bar
