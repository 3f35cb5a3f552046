// The keys of the saved progress and settings, each named once: a misspelt key fails to compile
// instead of reading a default for ever. Flags are written as the integers 1 and 0.
#pragma once

#include <string>

namespace keys {

constexpr const char* kScaleRate = "SCALE RATE";                  // float, written at every launch
constexpr const char* kTotalScore = "TOTAL SCORE";                // the best score of all runs
constexpr const char* kTotalCoins = "TOTAL COINS";                // the coins the player owns
constexpr const char* kCurrentScore = "CURRENT SCORE";            // the current or last run's score
constexpr const char* kCurrentCoins = "CURRENT COINS";            // the current or last run's coins
constexpr const char* kCurrentSelected = "CURRENT SELECTED";      // the model on display, 0 to 4
constexpr const char* kTutorialNeeded1 = "IS TUTORIAL NEEDED 1";  // the lessons on the controls
constexpr const char* kTutorialNeeded2 = "IS TUTORIAL NEEDED 2";  // the lessons on what to shoot
constexpr const char* kStartTime = "START TIME";                  // wall-clock second the run started
constexpr const char* kMusicOn = "MUSIC ON";
constexpr const char* kSoundOn = "SOUND ON";
constexpr const char* kFanSoundId = "ID FAN SOUND";  // audio id of the rotor loop
constexpr const char* kMusicId = "ID BG MUSIC";      // audio id of the background music

// Whether model `model` (1 to 5) is purchased.
inline std::string heliPurchased(int model) {
    return "IS HELICOPTER " + std::to_string(model) + " PURCHASED";
}

}  // namespace keys
