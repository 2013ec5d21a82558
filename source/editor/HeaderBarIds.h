#pragma once

/** Component ids of the header bar's controls ("<area>.<control>", the scheme of every
    control id in the editor), for tests and tools that find them in the window. */
namespace vorant::ids::header
{
inline constexpr const char* presets = "header.presets";
inline constexpr const char* settings = "header.settings";
inline constexpr const char* help = "header.help";
} // namespace vorant::ids::header
