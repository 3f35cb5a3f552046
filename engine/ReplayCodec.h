// The pieces of the replay file format (engine/Replay.h; the layout is in docs/engine.md): the
// encoder and decoder of its numbers, texts, coordinates and saved values, its checks, and the
// records of a header, an input, a frame and an end. Shared by the recorder, the file reader and
// writer and the frame hash; nothing outside the replay files includes it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/KeyValueStore.h"
#include "engine/Replay.h"

namespace engine::replaycodec {

constexpr char kMagic[4] = {'Q', 'R', 'P', 'L'};

// std::bit_cast, which the browser's standard library lacks.
template <class To, class From>
inline To bitsAs(const From& from) {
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
constexpr std::uint8_t kExactStep = 0x20;  // the length is not whole ticks: 8 bytes follow
constexpr std::uint8_t kNewSecond = 0x40;  // the wall clock moved: the difference follows

inline std::uint32_t crc32(std::uint32_t crc, const char* data, std::size_t n) {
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

inline std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
inline std::int64_t unzigzag(std::uint64_t u) {
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// Appends the format's pieces to a string, keeping the check of what was appended since the last
// seal.
class Encoder {
public:
    std::string out;
    void byte(std::uint8_t b) { out.push_back(static_cast<char>(b)); }
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    void signedVarint(std::int64_t v) { varint(zigzag(v)); }
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void real(double d) { fixed(bitsAs<std::uint64_t>(d), 8); }
    void text(const std::string& s) {
        varint(s.size());
        out += s;
    }
    // Whole coordinates (a mouse's pixels) in a byte or two, any other float exactly in five.
    void coordinate(float f) {
        if (f == std::trunc(f) && std::abs(f) < (1 << 24) && !(f == 0 && std::signbit(f))) {
            varint(zigzag(static_cast<std::int64_t>(f)) << 1);
        } else {
            varint(1);
            fixed(bitsAs<std::uint32_t>(f), 4);
        }
    }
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

inline void encodeHeader(Encoder& e, const ReplayHeader& h) {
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

inline void encodeInput(Encoder& e, const ReplayInput& in) {
    e.byte(static_cast<std::uint8_t>(in.kind));
    switch (in.kind) {
        case ReplayInput::Kind::TouchBegan:
        case ReplayInput::Kind::TouchMoved:
        case ReplayInput::Kind::TouchEnded:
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
inline void encodeFrameStart(Encoder& e, double seconds, std::int64_t second, std::int64_t ticksPerSecond,
                             std::int64_t& ticks, std::int64_t& lastSecond) {
    const double scaled = seconds * static_cast<double>(ticksPerSecond);
    const bool whole =
        std::isfinite(scaled) && std::abs(scaled) < 1e15 &&
        static_cast<double>(std::llround(scaled)) / static_cast<double>(ticksPerSecond) == seconds;
    const std::int64_t t = whole ? std::llround(scaled) : 0;
    std::uint8_t tag = kFrame;
    if (!whole) {
        tag |= kExactStep;
    } else if (t != ticks) {
        tag |= kNewStep;
    }
    if (second != lastSecond) tag |= kNewSecond;
    e.byte(tag);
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

inline void encodeEnd(Encoder& e, const ReplayEnd& end) {
    e.byte(kEnd);
    e.varint(static_cast<std::uint64_t>(end.frames));
    e.fixed(end.hash, 8);
}

// Reads the format's pieces; running out of bytes and reading nonsense are told apart.
class Decoder {
public:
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
        if (n > longest) {
            fail("a text is too long");
            return {};
        }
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
        const std::size_t end = at_;
        const std::uint32_t stored = static_cast<std::uint32_t>(fixed(4));
        if (shortOfBytes) return false;
        if (stored != crc32(0, in_.data() + from, end - from)) {
            fail("a check does not match what it covers");
            return false;
        }
        return true;
    }
    bool ok() const { return !shortOfBytes && !bad; }
    void fail(const std::string& why) {
        if (!bad) problem = why + " (at byte " + std::to_string(at_) + ")";
        bad = true;
    }

private:
    std::string_view in_;
    std::size_t at_;
};

inline std::string formatSeconds(double seconds) {
    const long hundredths = std::lround(seconds * 100);
    const long minutes = hundredths / 6000;
    const double rest = static_cast<double>(hundredths % 6000) / 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%05.2f", minutes, rest);
    return buf;
}

inline std::string describeValue(const KeyValueStore::Entry& e) {
    if (const auto* i = std::get_if<std::int64_t>(&e.value)) return std::to_string(*i);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", std::get<double>(e.value));
    return buf;
}

}  // namespace engine::replaycodec
