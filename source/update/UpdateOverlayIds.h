#pragma once

/** Component ids of the update overlay's buttons. */
namespace vorant::ids::update
{
inline constexpr const char* primary = "update.primary";
inline constexpr const char* later = "update.later";
inline constexpr const char* skip = "update.skip";
inline constexpr const char* close = "update.close";
} // namespace vorant::ids::update
