// The fixed tables of the game: the kind number every physics body carries in its collision
// bitmask, and the spawn patterns that decide what stands on the roofs of front buildings.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Director;
}

class Seed {
public:
    static constexpr int kKinds = 13;
    static constexpr int kBands = 5;
    static constexpr int kPatterns = 50;
    static constexpr int kSlots = 3;

    // The kind numbers the contact rules compare against, looked up by name once.
    struct Kinds {
        int edge, building, heli, bullet, zombie, victim, missilePinalty, missileHeli, oilDrum, changeWeapon,
            explosion, detect, heliZombified;
    };

    explicit Seed(engine::Director& director);

    // The kind number for a name ("edge" 0 ... "heli zombified" 12); 0 for an unknown name.
    int getColMask(const std::string& name) const;
    // What stands in roof slot `slot` (0 to 2). Slot 0 picks a new pattern row from the band that
    // the time since "START TIME" has opened; slots 1 and 2 read the row picked last.
    short getInstanceTag(int slot);

    int bodyKinds[kKinds];
    int bandSizes[kBands];
    std::int16_t patterns[kPatterns][kSlots];
    Kinds kinds;

    // The row picked last, shared by every Seed of the process; it starts at row 0.
    static int randInt;

private:
    engine::Director* director_;
};
