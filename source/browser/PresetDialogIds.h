#pragma once

/** Component ids of the preset dialogs' parts. */
namespace vorant::ids::presets
{
/** The question before the standalone application quits with changed settings, and its buttons. */
inline constexpr const char* quitQuestion = "presets.quitQuestion";
inline constexpr const char* quitSave = "presets.quitQuestion.save";
inline constexpr const char* quitSwitchSlot = "presets.quitQuestion.switchSlot";
inline constexpr const char* quitWithoutSaving = "presets.quitQuestion.quit";
inline constexpr const char* quitCancel = "presets.quitQuestion.cancel";
} // namespace vorant::ids::presets
