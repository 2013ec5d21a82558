#pragma once

/** Component ids of the preset sidebar's controls. */
namespace vorant::ids::presets
{
inline constexpr const char* hide = "presets.hide";
inline constexpr const char* search = "presets.search";
inline constexpr const char* tabs = "presets.tabs";
inline constexpr const char* list = "presets.list";
inline constexpr const char* saveAs = "presets.saveAs";
inline constexpr const char* options = "presets.options";
} // namespace vorant::ids::presets
