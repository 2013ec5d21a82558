#pragma once

/** Component ids of the band editor's controls (the "Band" card) and of its dynamics panel
    (the "Dynamic EQ" card). A knob's id is its slider's. */
namespace vorant::ids::band
{
inline constexpr const char* shape = "band.shape";
inline constexpr const char* slope = "band.slope";
inline constexpr const char* placement = "band.placement";
inline constexpr const char* on = "band.on";
inline constexpr const char* solo = "band.solo";
inline constexpr const char* previous = "band.previous";
inline constexpr const char* next = "band.next";
inline constexpr const char* remove = "band.delete";
inline constexpr const char* freq = "band.freq";
inline constexpr const char* gain = "band.gain";
inline constexpr const char* q = "band.q";
} // namespace vorant::ids::band

namespace vorant::ids::dynamic
{
inline constexpr const char* enable = "dynamic.enable";
inline constexpr const char* sidechain = "dynamic.sidechain";
inline constexpr const char* threshold = "dynamic.threshold";
inline constexpr const char* range = "dynamic.range";
inline constexpr const char* attack = "dynamic.attack";
inline constexpr const char* release = "dynamic.release";
inline constexpr const char* low = "dynamic.low";
inline constexpr const char* high = "dynamic.high";
inline constexpr const char* learn = "dynamic.learn";
inline constexpr const char* autoTiming = "dynamic.auto";
inline constexpr const char* freeTrigger = "dynamic.free";
inline constexpr const char* spectral = "dynamic.spectral";
inline constexpr const char* listen = "dynamic.listen";
} // namespace vorant::ids::dynamic
