#pragma once

/** Component ids of the header bar's controls ("<area>.<control>", the scheme of every
    control id in the editor), for tests and tools that find them in the window. */
namespace vorant::ids::header
{
inline constexpr const char* presets = "header.presets";
inline constexpr const char* preset = "header.preset";
inline constexpr const char* undo = "header.undo";
inline constexpr const char* redo = "header.redo";
inline constexpr const char* reset = "header.reset";
inline constexpr const char* ab = "header.ab";
inline constexpr const char* abCopy = "header.abCopy";
inline constexpr const char* settings = "header.settings";
inline constexpr const char* help = "header.help";
inline constexpr const char* bypass = "header.bypass";
} // namespace vorant::ids::header
