#pragma once

/** Component ids of the controls of the help and about overlays. */
namespace vorant::ids::help
{
inline constexpr const char* close = "help.close";
inline constexpr const char* text = "help.text";
} // namespace vorant::ids::help

namespace vorant::ids::about
{
inline constexpr const char* close = "about.close";
inline constexpr const char* website = "about.website";
inline constexpr const char* support = "about.support";
} // namespace vorant::ids::about
