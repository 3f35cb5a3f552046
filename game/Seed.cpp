#include "game/Seed.h"

#include <cstdlib>
#include <cstring>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "game/StoreKeys.h"

int Seed::randInt = 0;

namespace {
const char* const kKindNames[Seed::kKinds] = {
    "edge",         "building", "heli",          "bullet",    "zombie", "victim",        "missile pinalty",
    "missile heli", "oil drum", "change weapon", "explosion", "detect", "heli zombified"};

// 0 nothing, 1 zombie, 2 victim, 3 oil drum, 4 weapon pick-up, 5 zombified helicopter. Each band
// of ten rows opens one more kind of trouble.
const std::int16_t kPatternTable[Seed::kPatterns][Seed::kSlots] = {
    {0, 1, 1}, {2, 2, 0}, {1, 0, 1}, {2, 0, 2}, {1, 1, 0}, {0, 2, 2}, {0, 2, 0}, {0, 0, 1}, {0, 0, 2},
    {0, 1, 0}, {1, 2, 0}, {1, 2, 0}, {0, 1, 2}, {0, 1, 2}, {1, 0, 2}, {1, 0, 2}, {1, 1, 1}, {2, 2, 2},
    {1, 1, 1}, {2, 2, 2}, {3, 1, 1}, {2, 2, 2}, {1, 3, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 2}, {1, 3, 1},
    {1, 1, 1}, {3, 1, 1}, {2, 2, 2}, {4, 1, 1}, {1, 1, 1}, {1, 4, 1}, {1, 1, 2}, {1, 1, 4}, {1, 2, 2},
    {1, 4, 1}, {1, 2, 4}, {4, 1, 1}, {2, 2, 2}, {0, 5, 0}, {1, 1, 1}, {0, 5, 0}, {2, 2, 2}, {0, 5, 0},
    {1, 1, 1}, {0, 5, 0}, {2, 2, 2}, {0, 5, 0}, {1, 1, 1},
};
}  // namespace

Seed::Seed(engine::Director& director) : director_(&director) {
    for (int i = 0; i < kKinds; ++i) bodyKinds[i] = i;
    for (int i = 0; i < kBands; ++i) bandSizes[i] = 10 * (i + 1);
    std::memcpy(patterns, kPatternTable, sizeof patterns);
    kinds = {getColMask("edge"),
             getColMask("building"),
             getColMask("heli"),
             getColMask("bullet"),
             getColMask("zombie"),
             getColMask("victim"),
             getColMask("missile pinalty"),
             getColMask("missile heli"),
             getColMask("oil drum"),
             getColMask("change weapon"),
             getColMask("explosion"),
             getColMask("detect"),
             getColMask("heli zombified")};
}

int Seed::getColMask(const std::string& name) const {
    for (int i = 0; i < kKinds; ++i)
        if (name == kKindNames[i]) return bodyKinds[i];
    return 0;
}

short Seed::getInstanceTag(int slot) {
    if (slot != 0) return patterns[randInt][slot];
    const std::int64_t now = director_->wallClockSeconds();
    const int elapsed = static_cast<int>(now - director_->store().getInt(keys::kStartTime));
    int band = 4;
    if (elapsed < 26) {
        band = 0;
    } else if (elapsed < 51) {
        band = 1;
    } else if (elapsed < 76) {
        band = 2;
    } else if (elapsed < 101) {
        band = 3;
    }
    // Seeded afresh with the current second: every pick within one second (and one band) agrees,
    // which lets a building ask for the same slot several times while it compares the answer.
    std::srand(static_cast<unsigned>(now));
    randInt = std::rand() % bandSizes[band];
    return patterns[randInt][0];
}
