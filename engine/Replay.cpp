/*
 * Records a launch into a compact binary file and plays it back through a ReplayHost, comparing
 * hashes of the scene tree frame by frame to find where the two part. Inputs stand in the file
 * ahead of the frame that consumes them, and a frame's hash byte follows once it has run.
 * encodeReplay, ReplayRecorder and parseReplay must agree on field order, on the starting tick
 * count and second, and on which bytes a check covers. The recorder expects frameBegan and
 * frameEnded in turn, then finish; a file lacking that end still loads as a launch cut short. A
 * verdict is meaningful after playToEnd.
 */
#include "engine/Replay.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

// The first four bytes of every replay. parseReplay calls a file without them foreign rather than
// damaged.
constexpr char kMagic[4] = {'Q', 'R', 'P', 'L'};

// std::bit_cast, which the browser's standard library lacks.
template <class To, class From>
To bitsAs(const From& from) {
    // memcpy copies exactly sizeof(To) bytes, so a size mismatch would read past `from` or leave
    // part of `to` unset; it is refused at compile time.
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}
// Every this many frames the file carries a check of everything written since the last one, so
// damage is told from a playback that parts.
constexpr std::int64_t kFramesPerSeal = 60;
// Key codes are small numbers; a larger one is damage.
constexpr std::uint64_t kLargestKeyCode = 255;

// Inputs take the kinds 1 to 9 (ReplayInput::Kind).
enum Tag : std::uint8_t { kFrame = 0, kSeal = 14, kEnd = 15 };
// Flags of a frame's tag (its high bits).
constexpr std::uint8_t kNewStep = 0x10;    // a tick count follows, as the difference from the last one
// Excludes kNewStep: a frame gives its length either in ticks or as a raw double, and the parser
// rejects a tag with both bits.
constexpr std::uint8_t kExactStep = 0x20;  // the length is not whole ticks: 8 bytes follow
constexpr std::uint8_t kNewSecond = 0x40;  // the wall clock moved: the difference follows

// The CRC-32 of n bytes, continuing from `crc` (0 to start). Inverting on entry and again on exit
// makes calls chain: crc32(crc32(0, a), b) equals the check of a and b joined. The recorder
// depends on this, since it feeds pieces one at a time while the reader checks the whole stretch
// at once.
std::uint32_t crc32(std::uint32_t crc, const char* data, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The right shift yields all ones for a negative v, which flips the
// shifted bits.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
// Undoes zigzag: for 3, the halved value 1 is flipped by an all-ones mask and gives -2.
std::int64_t unzigzag(std::uint64_t u) {
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// Appends the format's pieces to a string, keeping the check of what was appended since the last
// seal.
class Encoder {
public:
    std::string out;
    void byte(std::uint8_t b) { out.push_back(static_cast<char>(b)); }
    // Seven bits a byte, lowest first, with the high bit set on all but the last. 300 becomes 0xAC
    // 0x02: its low seven bits 0x2C plus the flag, then 300 >> 7 = 2. A full 64-bit value takes
    // ten bytes.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    void signedVarint(std::int64_t v) { varint(zigzag(v)); }
    // Lowest byte first whatever the machine's own byte order, as Decoder::fixed expects.
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void real(double d) { fixed(bitsAs<std::uint64_t>(d), 8); }
    // The length in bytes goes first and there is no terminator, so a text may hold any byte, zero
    // included.
    void text(const std::string& s) {
        varint(s.size());
        out += s;
    }
    // Whole coordinates (a mouse's pixels) in a byte or two, any other float exactly in five.
    void coordinate(float f) {
        // The lowest bit of the first varint tells the two forms apart: 0 for a whole number, 1
        // for raw bits. 100 is zigzagged to 200 and shifted to 400, two bytes. Negative zero goes
        // the raw way because an integer would lose its sign, and so do NaN, infinities and
        // anything from 2^24 up.
        if (f == std::trunc(f) && std::abs(f) < (1 << 24) && !(f == 0 && std::signbit(f))) {
            varint(zigzag(static_cast<std::int64_t>(f)) << 1);
        } else {
            varint(1);
            fixed(bitsAs<std::uint32_t>(f), 4);
        }
    }
    // Each entry is its key, a type byte (0 for an integer, 1 for a double) and the value.
    // Decoder::entries refuses any other type byte, so a new kind of value has to be added in both
    // places.
    void entries(const std::vector<KeyValueStore::Entry>& saved) {
        varint(saved.size());
        for (const auto& e : saved) {
            text(e.key);
            if (const auto* i = std::get_if<std::int64_t>(&e.value)) {
                byte(0);
                signedVarint(*i);
            } else {
                byte(1);
                real(std::get<double>(e.value));
            }
        }
    }
    // The check of everything from `from` to here.
    void check(std::size_t from) { fixed(crc32(0, out.data() + from, out.size() - from), 4); }
};

// The format version comes straight after the magic so that a reader can turn away another format
// before interpreting fields whose layout may differ. The closing check runs from offset 0, so `e`
// must be empty on entry.
void encodeHeader(Encoder& e, const ReplayHeader& h) {
    e.out.append(kMagic, sizeof kMagic);
    e.varint(kReplayFormatVersion);
    e.text(h.gameVersion);
    e.varint(static_cast<std::uint64_t>(h.width));
    e.varint(static_cast<std::uint64_t>(h.height));
    e.byte(h.keyboardIsPrimary ? 1 : 0);
    e.varint(static_cast<std::uint64_t>(h.ticksPerSecond));
    e.signedVarint(h.startSecond);
    e.entries(h.saved);
    e.check(0);
}

// The kind doubles as the record's tag. Kinds 1 to 9 leave the high bits clear, and the parser
// treats a flag on an input as an unknown record. Kinds other than touches and keys are the tag
// byte alone.
void encodeInput(Encoder& e, const ReplayInput& in) {
    e.byte(static_cast<std::uint8_t>(in.kind));
    switch (in.kind) {
        case ReplayInput::Kind::TouchBegan:
        case ReplayInput::Kind::TouchMoved:
        case ReplayInput::Kind::TouchEnded:
            // Going through 32 bits keeps a negative id to five bytes, where sign extension to 64
            // bits would take ten. The parser's cast back to int restores the sign.
            e.varint(static_cast<std::uint32_t>(in.touchId));
            e.coordinate(in.location.x);
            e.coordinate(in.location.y);
            break;
        case ReplayInput::Kind::KeyPressed:
        case ReplayInput::Kind::KeyReleased:
        case ReplayInput::Kind::KeyCancelled:
            e.varint(static_cast<std::uint64_t>(in.key));
            break;
        default:
            break;
    }
}

// The frame's record up to (not including) its hash byte; `ticks` and `second` carry the last
// frame's values from one frame to the next.
void encodeFrameStart(Encoder& e, double seconds, std::int64_t second, std::int64_t ticksPerSecond,
                      std::int64_t& ticks, std::int64_t& lastSecond) {
    const double scaled = seconds * static_cast<double>(ticksPerSecond);
    // A length counts as whole ticks only if dividing the rounded ticks again gives the very same
    // double, because the parser computes the length by that division. At 1000 ticks a second,
    // 0.016 becomes 16 and 16 / 1000 gives 0.016 back. A length that fails this is stored as its
    // eight raw bytes, so playback steps by exactly what was recorded.
    const bool whole =
        std::isfinite(scaled) && std::abs(scaled) < 1e15 &&
        static_cast<double>(std::llround(scaled)) / static_cast<double>(ticksPerSecond) == seconds;
    const std::int64_t t = whole ? std::llround(scaled) : 0;
    std::uint8_t tag = kFrame;
    if (!whole) {
        tag |= kExactStep;
    } else if (t != ticks) {
        // Only a change of length costs bytes. With `ticks` at 0, a first frame of 16 ticks writes
        // +16; a second of 16 in the same wall-clock second is just a zero tag.
        tag |= kNewStep;
    }
    if (second != lastSecond) tag |= kNewSecond;
    e.byte(tag);
    // An exact length leaves `ticks` alone, here and in the parser, so the next whole-tick frame
    // still counts from the last whole-tick one.
    if (!whole) {
        e.real(seconds);
    } else if (t != ticks) {
        e.signedVarint(t - ticks);
        ticks = t;
    }
    if (second != lastSecond) {
        e.signedVarint(second - lastSecond);
        lastSecond = second;
    }
}

// Writes neither the saved values nor the check: the caller must append both, in that order, for
// the parser to accept the end.
void encodeEnd(Encoder& e, const ReplayEnd& end) {
    e.byte(kEnd);
    e.varint(static_cast<std::uint64_t>(end.frames));
    e.fixed(end.hash, 8);
}

// Reads the format's pieces; running out of bytes and reading nonsense are told apart.
class Decoder {
public:
    // The Decoder keeps a view, so the bytes must outlive it. Failures stick: a read past the end
    // yields zeros, and callers may do several reads before testing ok() once.
    Decoder(std::string_view in, std::size_t at = 0) : in_(in), at_(at) {}
    bool shortOfBytes = false;
    bool bad = false;
    std::string problem;
    std::size_t at() const { return at_; }
    bool atEnd() const { return at_ >= in_.size(); }
    std::uint8_t byte() {
        if (at_ >= in_.size()) {
            shortOfBytes = true;
            return 0;
        }
        return static_cast<std::uint8_t>(in_[at_++]);
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Ten bytes carry 64 bits, so a tenth byte that still asks for another is nonsense rather
        // than a cut file.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            if (shortOfBytes) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number runs on");
        return 0;
    }
    std::int64_t signedVarint() { return unzigzag(varint()); }
    std::uint64_t fixed(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return v;
    }
    double real() { return bitsAs<double>(fixed(8)); }
    std::string text(std::size_t longest) {
        const std::uint64_t n = varint();
        // The limit is tested before the bytes left, so an absurd length counts as damage and only
        // a plausible one as a file cut short.
        if (n > longest) {
            fail("a text is too long");
            return {};
        }
        // at_ never passes the end, so the subtraction cannot wrap. Comparing this way round also
        // avoids adding n to at_.
        if (in_.size() - at_ < n) {
            shortOfBytes = true;
            at_ = in_.size();
            return {};
        }
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    float coordinate() {
        const std::uint64_t u = varint();
        if (u & 1) return bitsAs<float>(static_cast<std::uint32_t>(fixed(4)));
        return static_cast<float>(unzigzag(u >> 1));
    }
    // Stops at the first failed read, and the last entry may then be half filled; callers must
    // test ok() before using the result.
    std::vector<KeyValueStore::Entry> entries() {
        std::vector<KeyValueStore::Entry> out;
        const std::uint64_t n = varint();
        if (n > 100000) {
            fail("too many saved values");
            return out;
        }
        for (std::uint64_t i = 0; i < n && ok(); ++i) {
            KeyValueStore::Entry e;
            e.key = text(4096);
            const std::uint8_t type = byte();
            if (type == 0) {
                e.value = signedVarint();
            } else if (type == 1) {
                e.value = real();
            } else {
                fail("a saved value of no known kind");
            }
            out.push_back(std::move(e));
        }
        return out;
    }
    // Whether the check that follows matches the bytes from `from`.
    bool check(std::size_t from) {
        // Taken before the stored check is read, so that those four bytes are not counted among
        // what they cover.
        const std::size_t end = at_;
        const std::uint32_t stored = static_cast<std::uint32_t>(fixed(4));
        // Too few bytes for the check means the file was cut, which is not damage, so fail() is
        // not called.
        if (shortOfBytes) return false;
        if (stored != crc32(0, in_.data() + from, end - from)) {
            fail("a check does not match what it covers");
            return false;
        }
        return true;
    }
    bool ok() const { return !shortOfBytes && !bad; }
    void fail(const std::string& why) {
        // The first problem is kept, as later ones mostly follow from it.
        if (!bad) problem = why + " (at byte " + std::to_string(at_) + ")";
        bad = true;
    }

private:
    std::string_view in_;
    std::size_t at_;
};

// Minutes, seconds and hundredths: 75.5 gives "1:15.50". Rounding to hundredths before splitting
// makes 59.999 read "1:00.00"; splitting first would print "0:60.00".
std::string formatSeconds(double seconds) {
    const long hundredths = std::lround(seconds * 100);
    const long minutes = hundredths / 6000;
    const double rest = static_cast<double>(hundredths % 6000) / 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%05.2f", minutes, rest);
    return buf;
}

std::string describeValue(const KeyValueStore::Entry& e) {
    if (const auto* i = std::get_if<std::int64_t>(&e.value)) return std::to_string(*i);
    char buf[40];
    // Nine significant digits tell any two different floats apart, and floats are what seedStore
    // puts into the store.
    std::snprintf(buf, sizeof buf, "%.9g", std::get<double>(e.value));
    return buf;
}

// ---- the frame hash ----
// Cheap rather than strong: it runs over every node of every frame that is recorded or played.
class Hasher {
public:
    void word(std::uint64_t v) {
        // The multiplication carries differences only towards the high bits; the shift folds them
        // back down. The low bits have to be good because a frame's record keeps just the lowest
        // byte. Each word builds on the state before it, so order matters.
        h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
    }
    void reals(float a, float b) {
        // Hashes bit patterns, not values: any change in a float counts, and 0 and negative zero
        // differ.
        word(static_cast<std::uint64_t>(bitsAs<std::uint32_t>(a)) << 32 | bitsAs<std::uint32_t>(b));
    }
    void text(const std::string& s) {
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            word(w);
        }
        // The last zero to seven bytes overlay the length, so the bytes they do not reach still
        // have a defined value.
        std::uint64_t w = s.size();
        std::memcpy(&w, s.data() + i, s.size() - i);
        word(w ^ (static_cast<std::uint64_t>(s.size()) << 56));
    }
    // A picture's path never changes under its sprite: its length and last letters tell it.
    void name(const std::string& s) {
        std::uint64_t w = s.size();
        // Seven letters at most, so on a little-endian machine the top byte of the word stays free
        // for the length. An empty path copies nothing.
        const std::size_t n = std::min<std::size_t>(s.size(), 7);
        std::memcpy(&w, s.data() + s.size() - n, n);
        word(w ^ (static_cast<std::uint64_t>(s.size()) << 56));
    }
    std::uint64_t value() const { return h_ ^ (h_ >> 31); }

private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

// Walks the visible tree depth first, parent before children. Whatever goes in here, and its
// order, decides the hashes stored in files, so changing it makes existing recordings appear to
// part.
void hashNode(const Node& node, Hasher& h) {
    // A hidden node takes its whole subtree out of the hash, though its parent's child count still
    // includes it.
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
    // The type name alone justifies the unchecked casts below: a node kind whose name starts with
    // "sp" must be a Sprite, and one with 'l' first and 'b' third must be a Label.
    if (type[0] == 's' && type[1] == 'p') {
        const auto& sprite = static_cast<const Sprite&>(node);
        h.name(sprite.getImagePath());
        h.word(sprite.isFlippedX() | sprite.isFlippedY() << 1);
    } else if (type[0] == 's' && type[1] == 'h') {
        // A shape adds only the bounds it draws in, not its individual points.
        const Rect b = node.localDrawBounds();
        h.reals(b.x, b.y);
        // The third letter is tested because "label" and "layer" share their first two.
        h.reals(b.width, b.height);
    } else if (type[0] == 'l' && type[2] == 'b') {
        h.text(static_cast<const Label&>(node).getString());
    }
    for (const auto& child : children) hashNode(*child, h);
}

}  // namespace

// Saved values are compared pairwise by position, so the same entries in another order count as
// different. An integer never equals a double, even of the same amount.
bool ReplayEnd::operator==(const ReplayEnd& o) const {
    if (frames != o.frames || hash != o.hash || saved.size() != o.saved.size()) return false;
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i].key != o.saved[i].key || saved[i].value != o.saved[i].value) return false;
    return true;
}

// The scene count sits above the transition bit in the first word. With no running scene that word
// is the whole hash, so this can be called at any stage of a launch.
std::uint64_t frameHash(Director& director) {
    Hasher h;
    h.word(static_cast<std::uint64_t>(director.sceneCount()) << 1 | director.isInTransition());
    if (Scene* scene = director.getRunningScene()) hashNode(*scene, h);
    return h.value();
}

// A snapshot of this moment: `saved` is the store as it stands now, and startSecond is the base
// from which the first frame's wall-clock difference is counted. It belongs before the launch's
// first frame, or the playback would start from values the game has already changed.
ReplayHeader replayHeaderFor(Director& director, std::int64_t ticksPerSecond,
                             const std::string& gameVersion) {
    ReplayHeader h;
    h.gameVersion = gameVersion;
    h.width = static_cast<int>(director.getFrameSize().width);
    h.height = static_cast<int>(director.getFrameSize().height);
    h.keyboardIsPrimary = director.isKeyboardPrimary();
    h.ticksPerSecond = ticksPerSecond;
    h.startSecond = director.wallClockSeconds();
    h.saved = director.store().entries();
    return h;
}

// ---- writing ----

std::string encodeReplay(const Replay& r) {
    Encoder e;
    encodeHeader(e, r.header);
    std::size_t sealFrom = e.out.size();
    // The differences start from 0 ticks and the header's second, in the recorder and the parser
    // too.
    std::int64_t ticks = 0, second = r.header.startSecond;
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
        const ReplayFrame& f = r.frames[i];
        for (const ReplayInput& in : f.input) encodeInput(e, in);
        encodeFrameStart(e, f.seconds, f.second, r.header.ticksPerSecond, ticks, second);
        if (!f.hashed) return e.out;  // the frame the recording stopped in
        e.byte(f.hash);
        if (f.sealHash) {
            // The seal's tag and hash fall under its own check; the next stretch begins after the
            // check's four bytes.
            e.byte(kSeal);
            e.fixed(*f.sealHash, 4);
            e.check(sealFrom);
            sealFrom = e.out.size();
        }
    }
    for (const ReplayInput& in : r.trailing) encodeInput(e, in);
    if (r.end) {
        encodeEnd(e, *r.end);
        e.entries(r.end->saved);
        // Covers everything since the last seal: frames, trailing input, the end and its saved
        // values.
        e.check(sealFrom);
    }
    return e.out;
}

bool writeReplay(const std::string& path, const Replay& replay) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = encodeReplay(replay);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct ReplayRecorder::Impl {
    Director& director;
    ReplayHeader header;
    std::string path;
    // Null when the file could not be opened and again after finish; the recording calls do
    // nothing then.
    std::FILE* file = nullptr;
    Encoder e;
    // The last whole-tick length and the last wall-clock second written, from which
    // encodeFrameStart takes its differences.
    std::int64_t ticks = 0, second = 0;
    std::int64_t frames = 0, written = 0;
    std::uint32_t sealCrc = 0;  // of what was written since the last seal
    std::uint64_t lastHash = 0;
    bool finished = false;

    explicit Impl(Director& d) : director(d) {}
    // Writes what is pending and keeps the running check of it.
    void write() {
        // The bytes have already been counted into sealCrc by add or seal. The flush hands them to
        // the system, so they outlast a crash of the process.
        if (!file || e.out.empty()) return;
        std::fwrite(e.out.data(), 1, e.out.size(), file);
        std::fflush(file);
        written += static_cast<std::int64_t>(e.out.size());
        e.out.clear();
    }
    void append(const Encoder& piece) { sealCrc = crc32(sealCrc, piece.out.data(), piece.out.size()); }
    // Everything pending goes through here so that the seal's check covers it.
    void add(Encoder& piece) {
        append(piece);
        e.out += piece.out;
    }
    // Queues a kind that carries no data. Like other input it waits in `e` until the next frame
    // begins or the recording finishes.
    void lifecycle(ReplayInput::Kind kind) {
        if (!file || finished) return;
        Encoder piece;
        encodeInput(piece, ReplayInput{.kind = kind});
        add(piece);
    }
    // Must directly follow a frame's hash byte: the parser ties the seal to the last frame and
    // refuses one with input waiting.
    void seal() {
        Encoder s;
        s.byte(kSeal);
        s.fixed(static_cast<std::uint32_t>(lastHash), 4);
        // The tag and hash enter the check before it is written; the check itself never does, and
        // the next stretch starts again from 0.
        append(s);
        s.fixed(sealCrc, 4);
        e.out += s.out;
        sealCrc = 0;
    }
};

ReplayRecorder::ReplayRecorder(const std::string& path, ReplayHeader header, Director& director)
    : impl_(std::make_unique<Impl>(director)) {
    impl_->header = std::move(header);
    impl_->path = path;
    impl_->second = impl_->header.startSecond;
    // Seeds std::rand with a fixed number, so that a playback seeding the same way draws the same
    // sequence. This happens even if the file cannot be opened afterwards.
    startReplayLaunch();
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A failure here is left in `ec` and not reported, because fopen then fails and logs the
    // reason.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    impl_->file = std::fopen(path.c_str(), "wb");
    if (!impl_->file) {
        logFormatted("cannot record this launch into %s (%s); playing without a replay", path.c_str(),
                     std::strerror(errno));
        return;
    }
    // Goes straight into `e` rather than through add: the header has its own check, and the first
    // seal covers only what follows it.
    encodeHeader(impl_->e, impl_->header);
    impl_->write();
}

// Without finish the file gets no end record, and the parser takes it for a launch cut short.
ReplayRecorder::~ReplayRecorder() {
    if (impl_->file) std::fclose(impl_->file);
}

// Turns false after finish as well, since the file has been let go.
bool ReplayRecorder::ok() const { return impl_->file != nullptr; }
const std::string& ReplayRecorder::path() const { return impl_->path; }
std::int64_t ReplayRecorder::frames() const { return impl_->frames; }
std::int64_t ReplayRecorder::bytesWritten() const { return impl_->written; }

void ReplayRecorder::inputQueued(Input kind, int touchId, Point2 location, KeyCode key) {
    if (!impl_->file || impl_->finished) return;
    ReplayInput in{};
    switch (kind) {
        case Input::TouchBegan:
            in.kind = ReplayInput::Kind::TouchBegan;
            break;
        case Input::TouchMoved:
            in.kind = ReplayInput::Kind::TouchMoved;
            break;
        case Input::TouchEnded:
            in.kind = ReplayInput::Kind::TouchEnded;
            break;
        case Input::KeyPressed:
            in.kind = ReplayInput::Kind::KeyPressed;
            break;
        case Input::KeyReleased:
            in.kind = ReplayInput::Kind::KeyReleased;
            break;
        case Input::KeyCancelled:
            in.kind = ReplayInput::Kind::KeyCancelled;
            break;
    }
    in.touchId = touchId;
    in.location = location;
    in.key = key;
    // All fields are filled whatever the kind; encodeInput writes only those the kind uses. The
    // bytes wait in memory until frameBegan, and so land ahead of the frame that consumes them.
    Encoder piece;
    encodeInput(piece, in);
    impl_->add(piece);
}

void ReplayRecorder::background() { impl_->lifecycle(ReplayInput::Kind::Background); }
void ReplayRecorder::foreground() { impl_->lifecycle(ReplayInput::Kind::Foreground); }
void ReplayRecorder::relaunch() { impl_->lifecycle(ReplayInput::Kind::Relaunch); }

void ReplayRecorder::frameBegan(double seconds, std::int64_t wallClockSecond) {
    if (!impl_->file || impl_->finished) return;
    Encoder piece;
    encodeFrameStart(piece, seconds, wallClockSecond, impl_->header.ticksPerSecond, impl_->ticks,
                     impl_->second);
    impl_->add(piece);
    // Written before the frame runs: a frame that crashes is in the file, input and all.
    impl_->write();
}

// Call after the frame has run, so the hash shows its result. The hash byte stays in memory until
// the next frameBegan or finish writes it; if the process stops before that, the frame loads as
// unhashed.
void ReplayRecorder::frameEnded() {
    if (!impl_->file || impl_->finished) return;
    ++impl_->frames;
    impl_->lastHash = frameHash(impl_->director);
    Encoder piece;
    piece.byte(static_cast<std::uint8_t>(impl_->lastHash));
    impl_->add(piece);
    // Frames 60, 120 and so on also get the low 32 bits of their hash, a far stricter comparison
    // than the single byte.
    if (impl_->frames % kFramesPerSeal == 0) impl_->seal();
}

void ReplayRecorder::finish() {
    if (!impl_->file || impl_->finished) return;
    ReplayEnd end;
    end.frames = impl_->frames;
    // With no frame played there is no last hash, so the current picture is hashed.
    // ReplayPlayer::endState does the same, which keeps the two comparable.
    end.hash = impl_->frames > 0 ? impl_->lastHash : frameHash(impl_->director);
    end.saved = impl_->director.store().entries();
    Encoder piece;
    encodeEnd(piece, end);
    piece.entries(end.saved);
    impl_->add(piece);
    Encoder check;
    check.fixed(impl_->sealCrc, 4);
    // Input queued after the last frame is already in `e` ahead of the end record, and the parser
    // returns it as trailing input.
    impl_->e.out += check.out;
    impl_->write();
    impl_->finished = true;
    std::fclose(impl_->file);
    impl_->file = nullptr;
}

// ---- reading ----

ReplayLoad readReplay(const std::string& path, const std::string& gameVersion) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "cannot read " + path + ": " + std::strerror(errno), false};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The temporary string lives until parseReplay returns, and the result holds copies, not views
    // into it.
    return parseReplay(bytes.str(), path, gameVersion);
}

ReplayLoad parseReplay(std::string_view bytes, const std::string& name, const std::string& gameVersion) {
    ReplayLoad load;
    // Drops any replay read so far, so a damaged file never yields a partial one.
    auto damaged = [&](const std::string& why) {
        load.replay.reset();
        load.error = name + " is damaged: " + why;
        return load;
    };
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        load.error = name + " is not a replay file";
        load.foreign = true;
        return load;
    }
    Decoder d(bytes, sizeof kMagic);
    const std::uint64_t format = d.varint();
    // A version number cut short is not judged here; the reads below then fail too and the header
    // test reports it.
    if (d.ok() && format != static_cast<std::uint64_t>(kReplayFormatVersion)) {
        load.error = name + " is a replay of format " + std::to_string(format) +
                     "; this version plays format " + std::to_string(kReplayFormatVersion) + " only";
        load.foreign = true;
        return load;
    }
    Replay r;
    r.header.gameVersion = d.text(64);
    r.header.width = static_cast<int>(d.varint());
    r.header.height = static_cast<int>(d.varint());
    r.header.keyboardIsPrimary = d.byte() != 0;
    r.header.ticksPerSecond = static_cast<std::int64_t>(d.varint());
    r.header.startSecond = d.signedVarint();
    r.header.saved = d.entries();
    if (d.ok()) d.check(0);
    if (!d.ok()) return damaged(d.bad ? d.problem : "it ends inside its header");
    // ticksPerSecond divides every tick count below, so zero must not get through.
    if (r.header.width <= 0 || r.header.height <= 0 || r.header.width > 16384 || r.header.height > 16384 ||
        r.header.ticksPerSecond <= 0)
        return damaged("its header names no usable screen or clock");
    // Compared only after the header's check has passed, so that a damaged version text is
    // reported as damage and not as another version's recording.
    if (r.header.gameVersion != gameVersion) {
        load.error = name + " was recorded by version " + r.header.gameVersion + "; this is version " +
                     gameVersion + ", which plays its own recordings only";
        load.foreign = true;
        return load;
    }

    std::size_t sealFrom = d.at();
    std::int64_t ticks = 0, second = r.header.startSecond;
    // Input read since the last frame, waiting for the frame record that will own it.
    std::vector<ReplayInput> pending;
    while (!d.atEnd()) {
        const std::size_t recordStart = d.at();
        const std::uint8_t tag = d.byte();
        // The low four bits are the kind, the high four the flags: 0x50 is a frame with a new tick
        // count (0x10) and a new second (0x40).
        const std::uint8_t kind = tag & 0x0F, flags = tag & 0xF0;
        if (kind == kFrame) {
            if (flags & ~(kNewStep | kExactStep | kNewSecond) || (flags & kNewStep && flags & kExactStep))
                return damaged("a frame of no known form (at byte " + std::to_string(recordStart) + ")");
            ReplayFrame f;
            std::int64_t t = ticks;
            if (flags & kExactStep) {
                f.seconds = d.real();
            } else {
                // After a frame of 16 ticks, a difference of +1 gives 17, or 0.017 s at 1000 ticks
                // a second. Without the flag the last count holds.
                if (flags & kNewStep) t += d.signedVarint();
                f.seconds = static_cast<double>(t) / static_cast<double>(r.header.ticksPerSecond);
            }
            std::int64_t s = second;
            if (flags & kNewSecond) s += d.signedVarint();
            f.second = s;
            // Leaving the loop hands the decision to its end: nonsense makes the file damaged,
            // while running out of bytes keeps what was read in full.
            if (!d.ok()) break;
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too.
            if (!(f.seconds >= 0 && f.seconds < 3600))
                return damaged("a frame of impossible length (at byte " + std::to_string(recordStart) + ")");
            ticks = t;
            second = s;
            f.input = std::move(pending);
            // A moved-from vector has no promised content, so it is emptied before collecting the
            // next frame's input.
            pending.clear();
            f.hash = d.byte();
            if (d.shortOfBytes) {
                // The process stopped while this frame ran: it is played, unchecked.
                f.hashed = false;
                r.frames.push_back(std::move(f));
                load.replay = std::move(r);
                return load;
            }
            r.frames.push_back(std::move(f));
        } else if (kind >= static_cast<std::uint8_t>(ReplayInput::Kind::TouchBegan) &&
                   kind <= static_cast<std::uint8_t>(ReplayInput::Kind::KeyCancelled) && flags == 0) {
            ReplayInput in{};
            in.kind = static_cast<ReplayInput::Kind>(kind);
            // Relies on the order of ReplayInput::Kind: touches, then KeyPressed and KeyReleased,
            // then the kinds without data, and KeyCancelled last. Reordering them breaks this and
            // the files already written.
            if (kind <= static_cast<std::uint8_t>(ReplayInput::Kind::TouchEnded)) {
                in.touchId = static_cast<int>(d.varint());
                in.location.x = d.coordinate();
                in.location.y = d.coordinate();
            } else if (kind <= static_cast<std::uint8_t>(ReplayInput::Kind::KeyReleased) ||
                       kind == static_cast<std::uint8_t>(ReplayInput::Kind::KeyCancelled)) {
                const std::uint64_t key = d.varint();
                if (key > kLargestKeyCode) d.fail("a key of no known kind");
                in.key = static_cast<KeyCode>(key);
            }
            if (!d.ok()) break;
            pending.push_back(in);
        } else if (kind == kSeal && flags == 0) {
            const std::uint32_t hash = static_cast<std::uint32_t>(d.fixed(4));
            if (d.ok() && d.check(sealFrom)) {
                // A seal carries the hash of the frame just before it, so there must be such a
                // frame and no input in between.
                if (r.frames.empty() || !pending.empty()) return damaged("a check out of place");
                r.frames.back().sealHash = hash;
                sealFrom = d.at();
            }
            if (!d.ok()) break;
        } else if (kind == kEnd && flags == 0) {
            ReplayEnd end;
            end.frames = static_cast<std::int64_t>(d.varint());
            end.hash = d.fixed(8);
            end.saved = d.entries();
            if (d.ok()) d.check(sealFrom);
            if (!d.ok()) break;
            // Tested once the check has matched, so the count itself is sound and a mismatch means
            // the records do not add up.
            if (end.frames != static_cast<std::int64_t>(r.frames.size()))
                return damaged("its end counts " + std::to_string(end.frames) + " frames, it holds " +
                               std::to_string(r.frames.size()));
            if (!d.atEnd()) return damaged("bytes after its end");
            r.trailing = std::move(pending);
            r.end = std::move(end);
            load.replay = std::move(r);
            return load;
        } else {
            return damaged("a record of no known kind (at byte " + std::to_string(recordStart) + ")");
        }
    }
    // Nonsense outranks running short: only a file that merely stops goes on to be played.
    if (d.bad) return damaged(d.problem);
    // Cut short (the process stopped): everything up to the last whole record plays.
    r.trailing = std::move(pending);
    load.replay = std::move(r);
    return load;
}

// ---- playing ----

void startReplayLaunch() { std::srand(1); }

// Sets only the keys in `saved` and leaves others as they are, so a faithful playback needs a
// store without extra keys. Integers narrow to int and doubles to float.
void seedStore(KeyValueStore& store, const std::vector<KeyValueStore::Entry>& saved) {
    KeyValueStore::Batch batch(store, KeyValueStore::Sync::Normal);
    for (const auto& e : saved) {
        if (const auto* i = std::get_if<std::int64_t>(&e.value)) {
            store.setInt(e.key, static_cast<int>(*i));
        } else {
            store.setFloat(e.key, static_cast<float>(std::get<double>(e.value)));
        }
    }
}

ReplayPlayer::ReplayPlayer(const Replay& replay, ReplayHost& host) : replay_(replay), host_(host) {}

// True as well when the app has ended with frames left over. Trailing input is not considered.
bool ReplayPlayer::finished() const {
    return next_ >= replay_.frames.size() || host_.replayDirector().hasEnded();
}

// Touches and keys are queued on the director, whereas background, foreground and relaunch act on
// the host at once.
void ReplayPlayer::deliver(const ReplayInput& in) {
    Director& d = host_.replayDirector();
    switch (in.kind) {
        case ReplayInput::Kind::TouchBegan:
            return d.queueTouchBegan(in.touchId, in.location);
        case ReplayInput::Kind::TouchMoved:
            return d.queueTouchMoved(in.touchId, in.location);
        case ReplayInput::Kind::TouchEnded:
            return d.queueTouchEnded(in.touchId, in.location);
        case ReplayInput::Kind::KeyPressed:
            return d.queueKeyPressed(in.key);
        case ReplayInput::Kind::KeyReleased:
            return d.queueKeyReleased(in.key);
        case ReplayInput::Kind::KeyCancelled:
            return d.queueKeyCancelled(in.key);
        case ReplayInput::Kind::Background:
            return host_.replayBackground();
        case ReplayInput::Kind::Foreground:
            return host_.replayForeground();
        case ReplayInput::Kind::Relaunch:
            return host_.replayRelaunch();
    }
}

// Returns whether a frame ran. A difference does not stop the playback; only the first one is
// remembered.
bool ReplayPlayer::playFrame(bool draw) {
    if (next_ >= replay_.frames.size()) return false;
    if (host_.replayDirector().hasEnded()) {
        // The recording went on; the playback's app has ended.
        if (!firstDifference_) firstDifference_ = played_ + 1;
        return false;
    }
    const ReplayFrame& f = replay_.frames[next_++];
    for (const ReplayInput& in : f.input) deliver(in);
    host_.replayFrame(f.seconds, f.second, draw);
    ++played_;
    lastHash_ = frameHash(host_.replayDirector());
    // Compares the low byte, plus the low 32 bits on a sealed frame. A frame without a recorded
    // hash is played but not judged.
    const bool differs = static_cast<std::uint8_t>(lastHash_) != f.hash ||
                         (f.sealHash && static_cast<std::uint32_t>(lastHash_) != *f.sealHash);
    if (f.hashed && differs && !firstDifference_) firstDifference_ = played_;
    return true;
}

void ReplayPlayer::playToEnd(bool draw) {
    while (playFrame(draw)) {
    }
    // Trailing input goes in only if every frame was played and the app still runs. The flag is
    // set either way, so a second call cannot deliver it twice.
    if (!trailingDone_ && next_ >= replay_.frames.size() && !host_.replayDirector().hasEnded())
        for (const ReplayInput& in : replay_.trailing) deliver(in);
    trailingDone_ = true;
}

ReplayEnd ReplayPlayer::endState() {
    ReplayEnd end;
    end.frames = played_;
    end.hash = played_ > 0 ? lastHash_ : frameHash(host_.replayDirector());
    end.saved = host_.replayDirector().store().entries();
    return end;
}

// Judges in order: a frame that differed, then a recording without an end, which can only match as
// far as it goes, then the two end states.
ReplayPlayer::Verdict ReplayPlayer::verdict() {
    Verdict v;
    auto at = [&](std::int64_t frame) {
        double seconds = 0;
        // The time is the sum of the first `frame` lengths: three frames of 0.02 s read "frame 3
        // (0:00.06)". The second bound covers a frame number one past the recording.
        for (std::int64_t i = 0; i < frame && i < static_cast<std::int64_t>(replay_.frames.size()); ++i)
            seconds += replay_.frames[static_cast<std::size_t>(i)].seconds;
        return "frame " + std::to_string(frame) + " (" + formatSeconds(seconds) + ")";
    };
    if (firstDifference_) {
        v.partsAt = firstDifference_;
        v.explanation = "parts from the recording at " + at(*firstDifference_) +
                        (*firstDifference_ > played_ ? ": the game had ended" : ": the picture differs");
        return v;
    }
    if (!replay_.end) {
        v.matches = true;
        v.explanation = "matches the recording up to " + at(played_) +
                        ", where the recording stops without an end (the game did not close)";
        return v;
    }
    const ReplayEnd mine = endState();
    const ReplayEnd& theirs = *replay_.end;
    if (mine == theirs) {
        v.matches = true;
        v.explanation = "matches the recording";
        return v;
    }
    v.partsAt = played_;
    std::string what;
    if (mine.frames != theirs.frames) what = "it played " + std::to_string(mine.frames) + " frames";
    if (mine.hash != theirs.hash) what += std::string(what.empty() ? "" : ", ") + "the last picture differs";
    // Keyed maps pair the values by name, whatever order the two stores list them in.
    std::map<std::string, std::string> recorded, replayed;
    for (const auto& e : theirs.saved) recorded[e.key] = describeValue(e);
    for (const auto& e : mine.saved) replayed[e.key] = describeValue(e);
    // Goes through the recorded keys first, reporting changed and missing ones, as in "coins is 5,
    // recorded 7"; the next loop adds keys that only the playback has.
    for (const auto& [key, value] : recorded) {
        auto it = replayed.find(key);
        const std::string now = it == replayed.end() ? "nothing" : it->second;
        if (now != value) what += (what.empty() ? "" : ", ") + key + " is " + now + ", recorded " + value;
    }
    for (const auto& [key, value] : replayed)
        if (!recorded.count(key))
            what += (what.empty() ? "" : ", ") + key + " is " + value + ", recorded nothing";
    v.explanation = "parts from the recording at its end, " + at(played_) + ": " + what;
    return v;
}

std::string describeEnd(const ReplayEnd& end, double seconds) {
    // Room for the 16 hex digits of a 64-bit hash and the terminator.
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(end.hash));
    std::string s = "frames " + std::to_string(end.frames) + " (" + formatSeconds(seconds) + "), picture " +
                    hash + ", saved:";
    for (const auto& e : end.saved) s += " " + e.key + "=" + describeValue(e);
    return s;
}

}  // namespace engine
