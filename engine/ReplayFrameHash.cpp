// A hash of what the running scene shows, frame by frame.
#include "engine/Replay.h"

#include <algorithm>
#include <cstring>

#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/ReplayCodec.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

namespace engine {

using namespace replaycodec;

namespace {

// Cheap rather than strong: it runs over every node of every frame that is recorded or played.
class Hasher {
public:
    void word(std::uint64_t v) {
        // The multiplication carries bits only upwards, so the shift folds the high half back down
        // before the next word comes in. Order matters: the same words in another order give
        // another hash.
        h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
    }
    void reals(float a, float b) {
        word(static_cast<std::uint64_t>(bitsAs<std::uint32_t>(a)) << 32 | bitsAs<std::uint32_t>(b));
    }
    void text(const std::string& s) {
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            word(w);
        }
        std::uint64_t w = s.size();
        // The last 0 to 7 bytes are laid over the length, and the length also goes into the top
        // byte. A text of 10 letters makes one full word and then a tail of 2 bytes; an empty one
        // still adds a word.
        std::memcpy(&w, s.data() + i, s.size() - i);
        word(w ^ (static_cast<std::uint64_t>(s.size()) << 56));
    }
    // A picture's path never changes under its sprite: its length and last letters tell it.
    void name(const std::string& s) {
        std::uint64_t w = s.size();
        // Seven bytes at most leave the eighth for the length: of a path with 15 letters the last
        // 7 and the number 15 are hashed.
        const std::size_t n = std::min<std::size_t>(s.size(), 7);
        std::memcpy(&w, s.data() + s.size() - n, n);
        word(w ^ (static_cast<std::uint64_t>(s.size()) << 56));
    }
    std::uint64_t value() const { return h_ ^ (h_ >> 31); }

private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

void hashNode(const Node& node, Hasher& h) {
    // A hidden node takes its whole subtree out of the hash, so changes below it go unnoticed
    // until it shows.
    if (!node.isVisible()) return;
    const char* type = node.typeName();
    const Point2 p = node.getPosition(), a = node.getAnchorPoint();
    const Size2 s = node.getContentSize();
    const Rgb c = node.getColor();
    const auto& children = node.getChildren();
    // The kinds differ in their first two letters ("sprite", "shape", "label", "layer", ...).
    h.word(static_cast<std::uint64_t>(static_cast<unsigned char>(type[0])) << 56 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(type[0] ? type[1] : 0)) << 48 |
           static_cast<std::uint64_t>(node.getOpacity()) << 40 | static_cast<std::uint64_t>(c.r) << 32 |
           static_cast<std::uint64_t>(c.g) << 24 | static_cast<std::uint64_t>(c.b) << 16 |
           (static_cast<std::uint64_t>(node.getLocalZOrder()) & 0xFF) << 8 | (children.size() & 0xFF));
    h.reals(p.x, p.y);
    h.reals(a.x, a.y);
    h.reals(s.width, s.height);
    h.reals(node.getScaleX(), node.getScaleY());
    h.reals(node.getRotation(), 0);
    // The casts below rest on the type name alone: a node whose name starts with "sp" must be a
    // Sprite.
    if (type[0] == 's' && type[1] == 'p') {
        const auto& sprite = static_cast<const Sprite&>(node);
        h.name(sprite.getImagePath());
        h.word(sprite.isFlippedX() | sprite.isFlippedY() << 1);
    } else if (type[0] == 's' && type[1] == 'h') {
        const Rect b = node.localDrawBounds();
        h.reals(b.x, b.y);
        h.reals(b.width, b.height);
    } else if (type[0] == 'l' && type[2] == 'b') {
        h.text(static_cast<const Label&>(node).getString());
    }
    for (const auto& child : children) hashNode(*child, h);
}

}  // namespace

std::uint64_t frameHash(Director& director) {
    Hasher h;
    // The transition flag takes bit 0 and the count the bits above: 2 scenes in a transition give
    // 5.
    h.word(static_cast<std::uint64_t>(director.sceneCount()) << 1 | director.isInTransition());
    if (Scene* scene = director.getRunningScene()) hashNode(*scene, h);
    return h.value();
}

}  // namespace engine
