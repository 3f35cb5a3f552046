// Playing a replay back into a host and telling where it parts from the recording.
#include "engine/Replay.h"

#include <cstdlib>
#include <map>
#include <string>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/ReplayCodec.h"

namespace engine {

using namespace replaycodec;

// The recorder's constructor calls this too, so std::rand() gives the same numbers in the
// recording and in a playback that starts with it.
void startReplayLaunch() { std::srand(1); }

// Sets the listed keys and removes none, so a store that must equal the recorded one has to start
// out empty. Values are narrowed to the int and float that the setters are given here.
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

// Trailing input does not count: this can be true while playToEnd() still has some to deliver.
bool ReplayPlayer::finished() const {
    return next_ >= replay_.frames.size() || host_.replayDirector().hasEnded();
}

// Touches and keys only enter the director's queue, while background, foreground and relaunch act
// on the host at once. The director is asked for anew at each input, so one that the host swaps in
// between two inputs gets the later ones.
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

bool ReplayPlayer::playFrame(bool draw) {
    if (next_ >= replay_.frames.size()) return false;
    if (host_.replayDirector().hasEnded()) {
        // The recording went on; the playback's app has ended.
        if (!firstDifference_) firstDifference_ = played_ + 1;
        return false;
    }
    // next_ is an index from 0 and played_ a count, so the frame at index 0 is reported as frame
    // 1.
    const ReplayFrame& f = replay_.frames[next_++];
    // Input goes in before the frame runs, so that the frame finds it queued.
    for (const ReplayInput& in : f.input) deliver(in);
    host_.replayFrame(f.seconds, f.second, draw);
    // Played faster than the disk syncs: a scene waiting for its progress to be safe must see it
    // safe by the next frame, as it was when the run was played.
    host_.replayDirector().store().waitDurable();
    ++played_;
    lastHash_ = frameHash(host_.replayDirector());
    // An ordinary frame carries only the low byte of its hash, which a different picture matches
    // by chance about once in 256. A frame with a seal carries 32 bits as well, so a difference
    // that slipped through is likely to show there.
    const bool differs = static_cast<std::uint8_t>(lastHash_) != f.hash ||
                         (f.sealHash && static_cast<std::uint32_t>(lastHash_) != *f.sealHash);
    // A frame without a recorded hash cannot be judged: the recorder writes a frame's start before
    // running it, so a run that broke off may leave one. Only the first difference is kept, and
    // playing goes on after it.
    if (f.hashed && differs && !firstDifference_) firstDifference_ = played_;
    return true;
}

void ReplayPlayer::playToEnd(bool draw) {
    while (playFrame(draw)) {
    }
    // Trailing input came after the last recorded frame, so it is due only when every frame has
    // been played and the app still runs. The flag keeps a second call from delivering it again.
    if (!trailingDone_ && next_ >= replay_.frames.size() && !host_.replayDirector().hasEnded())
        for (const ReplayInput& in : replay_.trailing) deliver(in);
    trailingDone_ = true;
}

ReplayEnd ReplayPlayer::endState() {
    ReplayEnd end;
    end.frames = played_;
    // Uses the last frame's hash rather than a new one, as the recorder's finish() does, so both
    // sides describe the same moment even if trailing input has since changed the scene. With no
    // frame played, the scene is hashed as it stands.
    end.hash = played_ > 0 ? lastHash_ : frameHash(host_.replayDirector());
    end.saved = host_.replayDirector().store().entries();
    return end;
}

// Meant for after playback, since the end state is compared as it is now. A difference found in a
// frame outranks everything else, then comes a recording without an end, and only then are the two
// ends compared.
ReplayPlayer::Verdict ReplayPlayer::verdict() {
    Verdict v;
    auto at = [&](std::int64_t frame) {
        double seconds = 0;
        // Adds up the lengths of the frames up to and including this one: at 0.5 seconds each,
        // frame 3 is at 1.5. The second bound matters for a number past the last frame.
        for (std::int64_t i = 0; i < frame && i < static_cast<std::int64_t>(replay_.frames.size()); ++i)
            seconds += replay_.frames[static_cast<std::size_t>(i)].seconds;
        return "frame " + std::to_string(frame) + " (" + formatSeconds(seconds) + ")";
    };
    if (firstDifference_) {
        v.partsAt = firstDifference_;
        // Only playFrame() finding the app ended puts the difference one past the count: after 10
        // frames played, 11 means the game had ended, while 10 or less means a picture differed.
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
    // Keyed maps make the comparison independent of the order in which the stores list their
    // entries, and sort the report by key.
    std::map<std::string, std::string> recorded, replayed;
    for (const auto& e : theirs.saved) recorded[e.key] = describeValue(e);
    for (const auto& e : mine.saved) replayed[e.key] = describeValue(e);
    // This pass finds changed and lost keys, the next one keys that only the playback has. A key
    // recorded as 7 and now 5 reads "is 5, recorded 7".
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
    // Sixteen digits and the closing zero need 17 bytes.
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(end.hash));
    std::string s = "frames " + std::to_string(end.frames) + " (" + formatSeconds(seconds) + "), picture " +
                    hash + ", saved:";
    for (const auto& e : end.saved) s += " " + e.key + "=" + describeValue(e);
    return s;
}

}  // namespace engine
