/*
 * Runs an application on a real Director and turns calls such as tap() or frames() into queued
 * input and steps of the director. Input waits in the director until a step delivers it, so a
 * touch or key has no effect before frames() or replayFrame() runs. Both count into frames_, from
 * which time() and, outside a replay, wallClock() are derived; no real clock is read. Construct
 * the device, call launch(), then send input and frames; nodes(), pixel() and screenshot() inspect
 * the outcome.
 */
#include "engine/testing/Device.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine::testing {

namespace {
constexpr int kFramesPerSecond = 60;
constexpr double kFrameSeconds = 1.0 / kFramesPerSecond;
}  // namespace

// The director's config takes raw pointers to the store, audio and renderer, so these are made
// first; gamepad and keyboard refer to the director and come after it. The app is not made until
// launch().
Device::Device(DeviceOptions options, std::function<std::unique_ptr<Application>()> makeApp)
    : log_(std::make_unique<LogRecorder>()), options_(std::move(options)), makeApp_(std::move(makeApp)) {
    sdl_ = std::make_unique<SdlSession>(false, false);
    std::string storePath = options_.storePath;
    if (storePath.empty()) {
        // mkdtemp writes the final name into this array, so it has to be writable. tempDir_ is set
        // only here, which keeps the destructor from deleting a store whose path the caller gave.
        char pattern[] = "/tmp/device-store-XXXXXX";
        if (char* dir = mkdtemp(pattern)) {
            tempDir_ = dir;
            storePath = tempDir_ + "/progress.db";
        }
    }
    store_ = std::make_unique<KeyValueStore>(storePath, KeyValueStore::Options{.exclusive = true});
    audio_ = std::make_unique<RecordingAudio>();
    // With render false, renderer_ stays null and the director gets a null renderer.
    if (options_.render)
        renderer_ = options_.window
                        ? Renderer::createForWindow(options_.window, options_.width, options_.height, false)
                        : Renderer::createSoftware(options_.width, options_.height);
    DirectorConfig config;
    config.frameSize = {static_cast<float>(options_.width), static_cast<float>(options_.height)};
    config.store = store_.get();
    config.audio = audio_.get();
    config.renderer = renderer_.get();
    // Evaluated at each call, so the app sees the replay's second as soon as replayFrame() sets
    // one.
    config.wallClock = [this] { return wallClock(); };
    config.keyboardIsPrimary = options_.keyboardIsPrimary;
    director_ = std::make_unique<Director>(std::move(config));
    gamepad_ = std::make_unique<Gamepad>(*director_);
    keyboard_ = std::make_unique<Keyboard>(*director_);
}

// Takes things down from user to used: the recording ends while director and store still exist,
// the apps go before the director, and the director before the renderer and store it points to.
// The store is closed before its directory is removed.
Device::~Device() {
    finishRecording();
    app_.reset();
    retiredApps_.clear();
    gamepad_.reset();
    keyboard_.reset();
    director_.reset();
    renderer_.reset();
    store_.reset();
    if (!tempDir_.empty()) {
        // With an error code, a directory that can't be removed doesn't throw out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

void Device::launch() {
    // relaunch() comes through here too; the recorder already exists then, so both launches go
    // into one recording. It is attached before the app starts, so that the launch itself is
    // observed.
    if (!options_.recordPath.empty() && !recorder_) {
        recorder_ = std::make_unique<ReplayRecorder>(
            options_.recordPath, replayHeaderFor(*director_, kFramesPerSecond, options_.appVersion),
            *director_);
        director_->setFrameObserver(recorder_.get());
    }
    app_ = makeApp_();
    if (app_) app_->applicationDidFinishLaunching(*director_);
}

void Device::relaunch() {
    if (recorder_) recorder_->relaunch();
    // The old app is kept until the device is destroyed, but the device sends it no more events:
    // background and foreground go to app_ alone.
    if (app_) retiredApps_.push_back(std::move(app_));
    launch();
}

void Device::finishRecording() {
    if (recorder_) recorder_->finish();
}

// storePath and recordPath stay empty, so the replay gets a temporary store and is not itself
// recorded. The store is seeded before launch(), because the app may read its saved values while
// launching.
std::unique_ptr<Device> Device::forReplay(const ReplayHeader& header,
                                          std::function<std::unique_ptr<Application>()> makeApp, bool render,
                                          void* window) {
    DeviceOptions o;
    o.width = header.width;
    o.height = header.height;
    o.wallClockStart = header.startSecond;
    o.keyboardIsPrimary = header.keyboardIsPrimary;
    o.render = render;
    o.window = window;
    o.appVersion = header.gameVersion;
    auto device = std::make_unique<Device>(o, std::move(makeApp));
    seedStore(device->store(), header.saved);
    startReplayLaunch();
    device->launch();
    return device;
}

void Device::replayFrame(double seconds, std::int64_t second, bool draw) {
    ++frames_;
    // frames_ counts this frame as 1/60 s and otherSeconds_ takes the rest: a frame of 0.05 s adds
    // about 0.0333 here, and time() grows by 0.05.
    otherSeconds_ += seconds - kFrameSeconds;
    // Set before the step, so that code running in this frame reads this frame's second.
    replaySecond_ = second;
    director_->step(seconds, draw && options_.render && drawing_);
}

// Rounds up to whole frames: 0.51 s is 30.6 frames and runs 31. The small subtraction keeps a
// quotient just above a whole number, such as 30.000000001, from costing an extra frame.
void Device::advance(double seconds) { frames(static_cast<int>(std::ceil(seconds / kFrameSeconds - 1e-6))); }

void Device::frames(int n) {
    for (int i = 0; i < n; ++i) {
        // Checked before each frame, so an app that ends partway through gets no further steps and
        // time() stops there.
        if (director_->hasEnded()) return;
        ++frames_;
        director_->step(kFrameSeconds, options_.render && drawing_);
        // Frames here take microseconds, the disk's sync a millisecond: a scene waiting for its
        // progress to be safe sees it safe by the next frame, as a player's would be.
        if (options_.waitForDisk) store_->waitDurable();
    }
}

void Device::touchBegin(int id, float x, float y) { director_->queueTouchBegan(id, {x, y}); }
void Device::touchMove(int id, float x, float y) { director_->queueTouchMoved(id, {x, y}); }
void Device::touchEnd(int id, float x, float y) { director_->queueTouchEnded(id, {x, y}); }

void Device::tap(float x, float y) {
    touchBegin(0, x, y);
    // Without this frame, the begin and the end of the touch would arrive in the same step.
    frames(1);
    touchEnd(0, x, y);
    frames(1);
}

void Device::backKey() { director_->queueKeyReleased(KeyCode::Back); }
void Device::keyPress(KeyCode key) { director_->queueKeyPressed(key); }
void Device::keyRelease(KeyCode key) { director_->queueKeyReleased(key); }

void Device::key(KeyCode key) {
    keyPress(key);
    frames(1);
    keyRelease(key);
    frames(1);
}

void Device::enterBackground() {
    // The recorder hears of it first, so the event is recorded ahead of anything the app does in
    // response.
    if (recorder_) recorder_->background();
    if (app_) app_->applicationDidEnterBackground(*director_);
}

void Device::enterForeground() {
    if (recorder_) recorder_->foreground();
    if (app_) app_->applicationWillEnterForeground(*director_);
}

KeyValueStore& Device::store() { return *store_; }
const std::vector<AudioEvent>& Device::audio() const { return audio_->events(); }
std::int64_t Device::wallClock() const {
    if (replaySecond_) return *replaySecond_;
    // The tiny addition keeps a sum that lands just below a whole second from losing that second.
    // With the default start, 90 frames give 1.5 s and the clock reads 1700000001.
    return options_.wallClockStart + static_cast<std::int64_t>(std::floor(time() + 1e-9));
}
double Device::time() const { return static_cast<double>(frames_) * kFrameSeconds + otherSeconds_; }
Scene* Device::runningScene() { return director_->getRunningScene(); }
bool Device::ended() const { return director_->hasEnded(); }

namespace {
// Appends the node and its subtree in draw order, passing the world transform and visibility down.
// Children with negative z come before the node, the others after it: z values -1, 0, 2 give -1,
// the node, 0, 2. The split relies on getChildren() listing the negative ones first.
void describe(Node& node, const Affine& parentToWorld, bool parentVisible, std::vector<NodeInfo>& out) {
    Affine world = parentToWorld * node.nodeToParentTransform();
    bool visible = parentVisible && node.isVisible();
    NodeInfo info{};
    info.type = node.typeName();
    if (auto* s = dynamic_cast<Sprite*>(&node)) info.image = s->getImagePath();
    if (auto* l = dynamic_cast<Label*>(&node)) info.text = l->getString();
    // Goes through the parent's transform only: the node's own scale and rotation turn around this
    // point and don't move it.
    Point2 anchor =
        (parentToWorld * Affine::translation(node.getPosition().x, node.getPosition().y)).apply({0, 0});
    info.x = anchor.x;
    info.y = anchor.y;
    Rect box = node.localDrawBounds();
    info.width = box.width * world.scaleX();
    info.height = box.height * world.scaleY();
    info.rotation = world.rotationDegrees();
    info.visible = visible;
    info.opacity = node.getOpacity();
    info.r = node.getColor().r;
    info.g = node.getColor().g;
    info.b = node.getColor().b;
    info.z = node.getLocalZOrder();
    info.tag = node.getTag();
    PhysicsBody* body = node.getPhysicsBody();
    info.bodyMask = body && body->isInWorld() ? body->getCollisionBitmask() : -1;
    info.node = &node;
    const auto& children = node.getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        describe(*children[i], world, visible, out);
    out.push_back(std::move(info));
    for (; i < children.size(); ++i) describe(*children[i], world, visible, out);
}
}  // namespace

std::vector<NodeInfo> Device::nodes() {
    std::vector<NodeInfo> out;
    if (Scene* s = runningScene()) describe(*s, Affine::identity(), true, out);
    return out;
}

// A null node fails the cast and gives the empty box as well.
Rect Device::inkBox(const Node* node) {
    const auto* label = dynamic_cast<const Label*>(node);
    if (!label) return {};
    const Rect local = label->getInkBox();
    if (local.width <= 0 || local.height <= 0) return {};
    const Affine world = label->nodeToWorldTransform();
    const Point2 a = world.apply({local.minX(), local.minY()});
    const Point2 b = world.apply({local.maxX(), local.maxY()});
    // A negative scale swaps the corners, hence min and abs: corners mapped to x 80 and 40 give a
    // box at 40 with width 40.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool Device::screenshot(const std::string& pngPath) {
    if (!renderer_) return false;
    // Draws without a step, so no time passes, and it works while setDrawing(false) is in force.
    director_->drawFrame();
    return renderer_->savePng(pngPath);
}

Rgba Device::pixel(int x, int y) {
    if (!renderer_) return {};
    int w = 0, h = 0;
    std::vector<std::uint8_t> px = renderer_->readPixels(w, h);
    // The rows are stored top first while y counts upwards: at height 1080, y 0 is row 1079.
    int row = h - 1 - y;
    if (px.empty() || x < 0 || x >= w || row < 0 || row >= h) return {};
    const std::uint8_t* p = &px[(static_cast<size_t>(row) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace engine::testing
