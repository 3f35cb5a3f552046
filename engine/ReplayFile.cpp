// Writing a whole replay and reading one back, damage and foreign files told apart.
#include "engine/Replay.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "engine/Log.h"
#include "engine/ReplayCodec.h"

namespace engine {

using namespace replaycodec;

// Saved entries are compared pair by pair, so the same keys and values in another order count as
// different. A whole number never equals a real one: 1 stored as an integer differs from 1.0.
bool ReplayEnd::operator==(const ReplayEnd& o) const {
    if (frames != o.frames || hash != o.hash || saved.size() != o.saved.size()) return false;
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i].key != o.saved[i].key || saved[i].value != o.saved[i].value) return false;
    return true;
}

// ---- writing ----

std::string encodeReplay(const Replay& r) {
    Encoder e;
    encodeHeader(e, r.header);
    std::size_t sealFrom = e.out.size();
    // These running values must start and change exactly as they do in parseReplay, since frames
    // store only differences. At 60 ticks per second, a first frame of 1/60 s still within
    // startSecond gets tag 0x10 and the tick difference 1; a second one just like it gets tag 0
    // and no difference.
    std::int64_t ticks = 0, second = r.header.startSecond;
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
        const ReplayFrame& f = r.frames[i];
        for (const ReplayInput& in : f.input) encodeInput(e, in);
        encodeFrameStart(e, f.seconds, f.second, r.header.ticksPerSecond, ticks, second);
        // Without a hash byte the frame has to be the last thing in the file, because the reader
        // would take whatever came next for its hash. Trailing input and the end are therefore
        // left out.
        if (!f.hashed) return e.out;  // the frame the recording stopped in
        e.byte(f.hash);
        // Seals go where the frames carry a sealHash, not by counting, so a replay that was read
        // and is written again keeps them in place.
        if (f.sealHash) {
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
        // Covers everything since the last seal, or since the header if there was none, including
        // the end's own tag and saved values.
        e.check(sealFrom);
    }
    return e.out;
}

// If the file cannot be opened, the stream is already in its failed state, the write does nothing
// and the result is false.
bool writeReplay(const std::string& path, const Replay& replay) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = encodeReplay(replay);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// ---- reading ----

ReplayLoad readReplay(const std::string& path, const std::string& gameVersion) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "cannot read " + path + ": " + std::strerror(errno), false};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The temporary string outlives the call, and the parsed replay holds copies, so nothing
    // points into it afterwards.
    return parseReplay(bytes.str(), path, gameVersion);
}

ReplayLoad parseReplay(std::string_view bytes, const std::string& name, const std::string& gameVersion) {
    ReplayLoad load;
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
    // A version number cut short reads as 0; the ok() test keeps that from passing for a foreign
    // format and leaves it to the header's damage test below.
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
    // The result can be ignored because a failed check also clears ok(), which the next line
    // tests.
    if (d.ok()) d.check(0);
    if (!d.ok()) return damaged(d.bad ? d.problem : "it ends inside its header");
    if (r.header.width <= 0 || r.header.height <= 0 || r.header.width > 16384 || r.header.height > 16384 ||
        r.header.ticksPerSecond <= 0)
        return damaged("its header names no usable screen or clock");
    // Compared only once the header's check has passed, so a damaged version text is reported as
    // damage and not as another version.
    if (r.header.gameVersion != gameVersion) {
        load.error = name + " was recorded by version " + r.header.gameVersion + "; this is version " +
                     gameVersion + ", which plays its own recordings only";
        load.foreign = true;
        return load;
    }

    std::size_t sealFrom = d.at();
    std::int64_t ticks = 0, second = r.header.startSecond;
    // Input stands before its frame in the file, so it waits here until a frame record takes it;
    // what is left over becomes the trailing input.
    std::vector<ReplayInput> pending;
    while (!d.atEnd()) {
        const std::size_t recordStart = d.at();
        const std::uint8_t tag = d.byte();
        // The low four bits name the record and the high four are flags: 0x50 is a frame with both
        // a new tick count and a new second.
        const std::uint8_t kind = tag & 0x0F, flags = tag & 0xF0;
        if (kind == kFrame) {
            if (flags & ~(kNewStep | kExactStep | kNewSecond) || (flags & kNewStep && flags & kExactStep))
                return damaged("a frame of no known form (at byte " + std::to_string(recordStart) + ")");
            ReplayFrame f;
            // Worked out in copies, and stored in `ticks` and `second` only when the record is
            // whole and its length accepted. An exact-length frame leaves `ticks` as it was, as
            // encodeFrameStart does.
            std::int64_t t = ticks;
            if (flags & kExactStep) {
                f.seconds = d.real();
            } else {
                if (flags & kNewStep) t += d.signedVarint();
                f.seconds = static_cast<double>(t) / static_cast<double>(r.header.ticksPerSecond);
            }
            std::int64_t s = second;
            if (flags & kNewSecond) s += d.signedVarint();
            f.second = s;
            if (!d.ok()) break;
            // Put as a negation so that a NaN length, which fails both comparisons, is refused
            // too.
            if (!(f.seconds >= 0 && f.seconds < 3600))
                return damaged("a frame of impossible length (at byte " + std::to_string(recordStart) + ")");
            ticks = t;
            second = s;
            f.input = std::move(pending);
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
            // Background, Foreground and Relaunch are a bare tag with nothing to read.
            // KeyCancelled is numbered after them, so the key branch has to name it separately.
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
                // A seal must directly follow the frame whose hash it holds, with no input in
                // between.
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
    // Tested before the cut-short case: a decoder that merely ran out of bytes has `bad` unset,
    // and its partial record is dropped while the frames before it are kept.
    if (d.bad) return damaged(d.problem);
    // Cut short (the process stopped): everything up to the last whole record plays.
    r.trailing = std::move(pending);
    load.replay = std::move(r);
    return load;
}

}  // namespace engine
