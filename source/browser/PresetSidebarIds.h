#pragma once

/** Component ids of the preset sidebar's controls. */
namespace vorant::ids::presets
{
inline constexpr const char* hide = "presets.hide";
} // namespace vorant::ids::presets
