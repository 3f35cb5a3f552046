/*
 * Runs a stack of scenes frame by frame, of which only the top one gets input and advances. A step
 * reads the clock, delivers the queued input, advances the scene, applies the scene changes asked
 * for meanwhile, frees what was buried, then draws. While inFrame_ is set, a scene change goes
 * into pending_ instead of touching the stack, so handlers never pull the scene from under the
 * code that is calling them. A transition keeps the outgoing scene outside the stack, with the
 * incoming one already on top, until its time has run out.
 */
#include "engine/Director.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>

#include "engine/Audio.h"
#include "engine/Node.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace engine {

// The outgoing scene is owned here, while `incoming` only points at a scene the stack owns.
struct Director::Transition {
    std::unique_ptr<Scene> outgoing;
    Scene* incoming = nullptr;
    double seconds = 0;
    double elapsed = 0;
    bool throughBlack = false;
    // Made at the first cross-fade draw and kept for the rest of the transition; a fade through
    // black never needs it.
    std::unique_ptr<Texture> capture;
};

Director::Director(DirectorConfig config)
    : assets_(config.assetsRoot),
      events_(*this),
      store_(config.store),
      audio_(config.audio),
      renderer_(config.renderer),
      wallClock_(config.wallClock),
      onViewCreated_(std::move(config.onViewCreated)),
      frameSize_(config.frameSize),
      designSize_(config.frameSize),
      keyboardIsPrimary_(config.keyboardIsPrimary) {
    if (!wallClock_) wallClock_ = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    wallClockSecond_ = wallClock_();
    if (renderer_) assets_.setMaxPictureSide(renderer_->maxTextureSide());
}

// The graveyards are emptied after the scenes, so that whatever is buried while the scenes are
// torn down is released as well.
Director::~Director() {
    transition_.reset();
    while (!stack_.empty()) stack_.pop_back();
    graveyard_.clear();
    bodyGraveyard_.clear();
}

// A second call destroys the earlier view, so pointers to it no longer hold. The callback runs
// once view_ is set and may therefore use getView().
View* Director::createView(const std::string& name) {
    view_ = std::make_unique<View>(View{name, frameSize_});
    ++viewsCreated_;
    if (onViewCreated_) onViewCreated_(name);
    return view_.get();
}

void Director::setDesignResolution(Size2 size, ResolutionPolicy) {
    // The game always asks for the frame size itself: one design unit is one pixel.
    designSize_ = size;
}

Scene* Director::getRunningScene() const { return stack_.empty() ? nullptr : stack_.back().get(); }

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (inFrame_) {
        // std::function must be copyable and a unique_ptr is not, so the scene travels in a shared
        // holder. The queued call runs once and moves the scene out of it.
        auto shared = std::make_shared<std::unique_ptr<Scene>>(std::move(scene));
        pending_.push_back([this, shared] { runWithScene(std::move(*shared)); });
        return;
    }
    // A launch inside a living app starts over: whatever the last launch left on the stack
    // (a paused run under its overlay, a transition) goes, and the first scene runs alone.
    if (transition_) {
        bury(std::move(transition_->outgoing));
        transition_.reset();
    }
    events_.forgetTouches();
    while (!stack_.empty()) {
        // The scene is buried rather than deleted on the spot: it lives until the graveyard is
        // next cleared, at the end of this frame or, for a call between frames, of the next one.
        bury(std::unique_ptr<Node>(stack_.back().release()));
        stack_.pop_back();
    }
    stack_.push_back(std::move(scene));
}

void Director::replaceScene(std::unique_ptr<Scene> scene) {
    if (inFrame_) {
        auto shared = std::make_shared<std::unique_ptr<Scene>>(std::move(scene));
        pending_.push_back([this, shared] { replaceScene(std::move(*shared)); });
        return;
    }
    // A transition under way is cut short: its outgoing scene goes now, and its incoming scene,
    // already the top of the stack, is the one replaced below.
    if (transition_) {
        bury(std::move(transition_->outgoing));
        transition_.reset();
    }
    events_.forgetTouches();
    if (stack_.empty()) {
        stack_.push_back(std::move(scene));
        return;
    }
    bury(std::unique_ptr<Node>(stack_.back().release()));
    stack_.back() = std::move(scene);
}

void Director::replaceSceneWithFade(std::unique_ptr<Scene> scene, double seconds) {
    startTransition(std::move(scene), seconds, true);
}

void Director::replaceSceneWithCrossFade(std::unique_ptr<Scene> scene, double seconds) {
    startTransition(std::move(scene), seconds, false);
}

// Shared by both kinds of fade. With nothing to fade from, or no time to do it in, it becomes a
// plain replacement, so a Transition always has seconds > 0 and drawScenes can divide by it.
void Director::startTransition(std::unique_ptr<Scene> scene, double seconds, bool throughBlack) {
    if (inFrame_) {
        auto shared = std::make_shared<std::unique_ptr<Scene>>(std::move(scene));
        pending_.push_back([this, shared, seconds, throughBlack] {
            startTransition(std::move(*shared), seconds, throughBlack);
        });
        return;
    }
    if (stack_.empty() || seconds <= 0) {
        replaceScene(std::move(scene));
        return;
    }
    // Fading to C in the middle of a fade from A to B drops A at once; B, on top of the stack,
    // becomes the outgoing scene of the new fade.
    if (transition_) {
        bury(std::move(transition_->outgoing));
        transition_.reset();
    }
    events_.forgetTouches();
    auto t = std::make_unique<Transition>();
    t->outgoing = std::move(stack_.back());
    // Must be read before the scene is moved into the stack, which leaves `scene` null.
    t->incoming = scene.get();
    t->seconds = seconds;
    t->throughBlack = throughBlack;
    stack_.back() = std::move(scene);
    transition_ = std::move(t);
}

void Director::replaceAllScenesWithFade(std::unique_ptr<Scene> scene, double seconds) {
    if (inFrame_) {
        auto shared = std::make_shared<std::unique_ptr<Scene>>(std::move(scene));
        pending_.push_back(
            [this, shared, seconds] { replaceAllScenesWithFade(std::move(*shared), seconds); });
        return;
    }
    // Removes from the bottom up: with A, B, C on the stack, A and B are buried and C stays to be
    // faded out.
    while (stack_.size() > 1) {
        bury(std::unique_ptr<Node>(stack_.front().release()));
        stack_.erase(stack_.begin());
    }
    startTransition(std::move(scene), seconds, true);
}

// The scene beneath stays on the stack but gets neither input nor time until it is on top again.
void Director::pushScene(std::unique_ptr<Scene> scene) {
    if (inFrame_) {
        auto shared = std::make_shared<std::unique_ptr<Scene>>(std::move(scene));
        pending_.push_back([this, shared] { pushScene(std::move(*shared)); });
        return;
    }
    events_.forgetTouches();
    stack_.push_back(std::move(scene));
}

void Director::popScene() {
    if (inFrame_) {
        pending_.push_back([this] { popScene(); });
        return;
    }
    if (stack_.empty()) return;
    events_.forgetTouches();
    bury(std::unique_ptr<Node>(stack_.back().release()));
    stack_.pop_back();
    // Popping the last scene ends the application: later steps return at once.
    if (stack_.empty()) end();
}

void Director::bury(std::unique_ptr<Node> node) {
    if (node) graveyard_.push_back(std::move(node));
}

void Director::bury(std::unique_ptr<PhysicsBody> body) {
    if (body) bodyGraveyard_.push_back(std::move(body));
}

// The cache owns the textures and callers only borrow them. A failed picture is stored as a null
// entry, so it is neither loaded nor reported again and later calls get the placeholder straight
// away.
Texture* Director::texture(const std::string& path) {
    if (!renderer_) return nullptr;
    if (auto it = textures_.find(path); it != textures_.end())
        return it->second ? it->second.get() : placeholder_.get();
    // A picture refused by its header is never decoded: a claimed giant would take gigabytes.
    const bool usable = assets_.usable(path);
    std::unique_ptr<Texture> loaded = usable ? renderer_->loadTexture(assets_.resolve(path)) : nullptr;
    if (!loaded) {
        if (usable) assets_.reportDamaged(path, "its pixels cannot be decoded");
        if (!placeholder_) {
            // Magenta and black squares: impossible to mistake for art.
            const int n = 16;
            std::vector<std::uint8_t> px(n * n * 4);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // Squares of 4 pixels: x = 0..3 in the top row gives 0, even, so magenta; x =
                    // 4..7 gives 1, so black.
                    bool on = ((x / 4) + (y / 4)) % 2 == 0;
                    std::uint8_t* p = &px[(y * n + x) * 4];
                    p[0] = on ? 255 : 0, p[1] = 0, p[2] = on ? 255 : 0, p[3] = 255;
                }
            placeholder_ = renderer_->createPixels(n, n, px);
        }
        textures_[path] = nullptr;
        return placeholder_.get();
    }
    Texture* raw = loaded.get();
    textures_[path] = std::move(loaded);
    return raw;
}

// The observer hears of an event when it is queued, not when it is delivered. Touches made by
// holdKeyAsTouch are not reported, as they arise from handling the events that are.
void Director::queueTouchBegan(int id, Point2 location) {
    if (observer_) observer_->inputQueued(FrameObserver::Input::TouchBegan, id, location, KeyCode::Other);
    input_.push_back({InputEvent::Began, id, location});
}
void Director::queueTouchMoved(int id, Point2 location) {
    if (observer_) observer_->inputQueued(FrameObserver::Input::TouchMoved, id, location, KeyCode::Other);
    input_.push_back({InputEvent::Moved, id, location});
}
void Director::queueTouchEnded(int id, Point2 location) {
    if (observer_) observer_->inputQueued(FrameObserver::Input::TouchEnded, id, location, KeyCode::Other);
    input_.push_back({InputEvent::Ended, id, location});
}
void Director::queueKeyPressed(KeyCode key) {
    if (observer_) observer_->inputQueued(FrameObserver::Input::KeyPressed, 0, {}, key);
    input_.push_back({InputEvent::KeyDown, 0, {}, key});
}
void Director::queueKeyReleased(KeyCode key) {
    if (observer_) observer_->inputQueued(FrameObserver::Input::KeyReleased, 0, {}, key);
    input_.push_back({InputEvent::Key, 0, {}, key});
}
void Director::queueKeyCancelled(KeyCode key) {
    if (observer_) observer_->inputQueued(FrameObserver::Input::KeyCancelled, 0, {}, key);
    input_.push_back({InputEvent::KeyCancel, 0, {}, key});
}

void Director::holdKeyAsTouch(KeyCode key, Point2 location) {
    // emplace fails for a key already held, so the first location stands and no second touch
    // begins.
    if (!keyTouches_.emplace(key, location).second) return;
    injected_.push_back({InputEvent::Began, keyTouchId(key), location});
}

// Works on a local copy of the queues, so events queued by a handler wait for the next frame,
// while touches injected by a handler are put at the front of this one.
void Director::deliverInput() {
    std::deque<InputEvent> events(injected_.begin(), injected_.end());
    events.insert(events.end(), input_.begin(), input_.end());
    injected_.clear();
    input_.clear();
    if (transition_) {
        // Nothing reaches either scene while the screen is handed over; a key let go meanwhile is
        // no longer held.
        touchStarts_.clear();
        for (const InputEvent& e : events)
            if (e.kind == InputEvent::Key || e.kind == InputEvent::KeyCancel) keyTouches_.erase(e.key);
        return;
    }
    while (!events.empty()) {
        const InputEvent e = events.front();
        events.pop_front();
        Scene* scene = getRunningScene();
        // With no scene to hear them, the remaining events are dropped, not kept for later.
        if (!scene) return;
        switch (e.kind) {
            case InputEvent::Began:
                touchStarts_[e.id] = e.location;
                events_.dispatchTouchesBegan(scene, {Touch{e.id, e.location, e.location}});
                break;
            case InputEvent::Moved: {
                auto it = touchStarts_.find(e.id);
                if (it == touchStarts_.end()) break;
                events_.dispatchTouchesMoved(scene, {Touch{e.id, e.location, it->second}});
                break;
            }
            case InputEvent::Ended:
            case InputEvent::Cancelled: {
                auto it = touchStarts_.find(e.id);
                if (it == touchStarts_.end()) break;  // began during a transition or before a scene change
                // Copied out because the erase below invalidates the iterator.
                Point2 start = it->second;
                touchStarts_.erase(it);
                events_.dispatchTouchesEnded(scene, {Touch{e.id, e.location, start}},
                                             e.kind == InputEvent::Cancelled);
                break;
            }
            case InputEvent::KeyDown:
                events_.dispatchKeyPressed(scene, e.key);
                break;
            case InputEvent::Key:
                if (auto held = keyTouches_.find(e.key); held != keyTouches_.end()) {
                    // The key's touch ends first, as a finger lifted with the key would, then the
                    // release itself is heard.
                    const Point2 at = held->second;
                    // Erasing the key is what ends the detour: the same event comes round again,
                    // finds no held touch and goes on to the key listeners.
                    keyTouches_.erase(held);
                    // Pushed in reverse order, so the queue then reads touch ended, key released,
                    // and the rest.
                    events.push_front(e);
                    events.push_front({InputEvent::Ended, keyTouchId(e.key), at});
                    break;
                }
                events_.dispatchKeyReleased(scene, e.key);
                break;
            // Takes the same detour as a release, but the touch is marked cancelled.
            case InputEvent::KeyCancel:
                if (auto held = keyTouches_.find(e.key); held != keyTouches_.end()) {
                    const Point2 at = held->second;
                    keyTouches_.erase(held);
                    events.push_front(e);
                    events.push_front({InputEvent::Cancelled, keyTouchId(e.key), at});
                    break;
                }
                events_.dispatchKeyCancelled(scene, e.key);
                break;
        }
        // Touches of keys held by a handler begin before the next event.
        events.insert(events.begin(), injected_.begin(), injected_.end());
        injected_.clear();
    }
}

void Director::applyPending() {
    while (!pending_.empty()) {
        // The list is moved out first, so that an operation adding to pending_ cannot disturb the
        // loop over it. Operations run in the order asked: a replace and then a push leave the
        // pushed scene on top of the new one.
        auto ops = std::move(pending_);
        pending_.clear();
        for (auto& op : ops) op();
    }
}

void Director::step(double seconds, bool draw) {
    // After the end there are no frames (a host may still call once after ending the app itself).
    if (ended_) return;
    // Read before the observer is told, so that it gets the same second the frame will see.
    wallClockSecond_ = wallClock_();
    if (observer_) observer_->frameBegan(seconds, wallClockSecond_);
    stepScenes(seconds, draw);
    if (observer_) observer_->frameEnded();
}

void Director::stepScenes(double seconds, bool draw) {
    // Input queued while stopped is kept and delivered in the first frame after animation starts
    // again. The observer still hears of these idle frames, since step() calls it around this
    // method.
    if (!animating_) return;
    inFrame_ = true;
    if (Scene* scene = getRunningScene()) scene->tickClock(seconds);
    deliverInput();
    // During a transition this is the incoming scene; the outgoing one stands still.
    if (Scene* scene = getRunningScene()) scene->advance(seconds);
    if (transition_) {
        transition_->elapsed += seconds;
        // Sums of fractions such as 1/60 can fall a hair short of the full time; the slack keeps
        // that from costing an extra frame.
        if (transition_->elapsed + kTimeSlackSeconds >= transition_->seconds) {
            bury(std::unique_ptr<Node>(transition_->outgoing.release()));
            transition_.reset();
        }
    }
    // Must be cleared before applyPending, or each queued change would only queue itself again and
    // the loop would never end.
    inFrame_ = false;
    applyPending();
    // Cleared after the pending changes, so the scenes they bury go in this same frame, before
    // anything is drawn.
    graveyard_.clear();
    bodyGraveyard_.clear();
    if (draw && renderer_) drawFrame();
    audio_->frameShown();
}

void Director::drawFrame() {
    if (!renderer_) return;
    renderer_->clear({0, 0, 0, 255});
    drawScenes();
    renderer_->present();
}

void Director::drawScenes() {
    if (!transition_) {
        if (Scene* s = getRunningScene()) drawTree(*s);
        return;
    }
    Transition& t = *transition_;
    double p = std::clamp(t.elapsed / t.seconds, 0.0, 1.0);
    Rect all{0, 0, frameSize_.width, frameSize_.height};
    if (t.throughBlack) {
        bool firstHalf = p < 0.5;
        drawTree(firstHalf ? *t.outgoing : *t.incoming);
        // Black rises to full at the midpoint and falls again, so the scenes swap unseen: p = 0.25
        // gives 0.5 and alpha 128, p = 0.5 gives alpha 255, p = 0.75 gives 128 again.
        double black = firstHalf ? p * 2 : (1 - p) * 2;
        renderer_->fillRect(all, {0, 0, 0, static_cast<std::uint8_t>(std::lround(black * 255))});
        return;
    }
    drawTree(*t.outgoing);
    if (!t.capture)
        t.capture =
            renderer_->createTarget(static_cast<int>(frameSize_.width), static_cast<int>(frameSize_.height));
    // Without a target the incoming scene is drawn at full strength over the outgoing one, a cut
    // instead of a blend.
    if (!t.capture) {
        drawTree(*t.incoming);
        return;
    }
    // The incoming scene is drawn whole into a texture and faded as one picture; fading node by
    // node would let overlapping nodes show through each other. At p = 0.25 its alpha is 64.
    renderer_->beginCapture(*t.capture, {0, 0, 0, 0});
    drawTree(*t.incoming);
    renderer_->endCapture();
    renderer_->drawTexture(*t.capture, Affine::identity(), frameSize_,
                           {255, 255, 255, static_cast<std::uint8_t>(std::lround(p * 255))}, false, false);
}

void Director::drawTree(Node& root) {
    if (!renderer_) return;
    // Starting from the parent's transform lets a node inside a larger tree be drawn alone in its
    // usual place.
    Affine parent = root.getParent() ? root.getParent()->nodeToWorldTransform() : Affine::identity();
    drawNode(root, parent);
}

void Director::drawNode(Node& node, const Affine& parentToWorld) {
    // Hides the whole subtree, as the children are not visited either.
    if (!node.isVisible()) return;
    Affine world = parentToWorld * node.nodeToParentTransform();
    const auto& children = node.getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z order, as it stops at the first one not below zero.
    // With -2, -1, 0, 3 the first two are drawn behind the node itself and the others over it.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) drawNode(*children[i], world);
    node.drawSelf(*renderer_, world);
    for (; i < children.size(); ++i) drawNode(*children[i], world);
}

}  // namespace engine
