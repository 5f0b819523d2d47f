#pragma once
// Names of the sound layer: its buses, its sample keys, where the samples live and its messages.
#include <array>
#include <string_view>

namespace kadi {

// The tag of this subsystem's diagnostic lines.
inline constexpr std::string_view AUDIO_LOG_TAG = "audio";
// Printed once per process, on standard output, the first time a sample cannot be found.
inline constexpr std::string_view NO_SAMPLES_NOTICE = "no sound effects installed yet -- see ASSETS.md";
// Logged once per process when the machine has no audio output.
inline constexpr std::string_view NO_DEVICE_MESSAGE = "no audio output device; sound effects are off";

// Bus names. Every sound effect plays on SFX; Music and Ambience are kept ready with their volumes.
inline constexpr std::string_view BUS_MASTER = "Master";
inline constexpr std::string_view BUS_MUSIC = "Music";
inline constexpr std::string_view BUS_SFX = "SFX";
inline constexpr std::string_view BUS_AMBIENCE = "Ambience";

// Shipped samples: SFX_DIR inside the shipped data folder, the key followed by the first of
// EXTENSIONS that exists.
inline constexpr std::string_view SFX_DIR = "audio/sfx/";
inline constexpr std::array<std::string_view, 3> EXTENSIONS = {".ogg", ".wav", ".mp3"};

namespace sample_keys {
inline constexpr std::string_view DEAL = "deal";
inline constexpr std::string_view PLAY = "play";
inline constexpr std::string_view DRAW = "draw";
inline constexpr std::string_view PENALTY = "penalty";
inline constexpr std::string_view BLOCK = "block";
inline constexpr std::string_view EAT = "eat";
inline constexpr std::string_view QUESTION = "question";
inline constexpr std::string_view ANSWER = "answer";
inline constexpr std::string_view DEMAND = "demand";
inline constexpr std::string_view REVERSE = "reverse";
inline constexpr std::string_view SKIP = "skip";
inline constexpr std::string_view SHUFFLE = "shuffle";
inline constexpr std::string_view KADI = "kadi";
inline constexpr std::string_view CAUGHT = "caught";
inline constexpr std::string_view WIN = "win";
}  // namespace sample_keys

}  // namespace kadi
