// Input and contact listeners, attached to nodes. A listener hears events only while its node is
// part of the running scene; the node drawn on top is asked first. Listeners may be added and
// removed from inside handlers: the change takes effect after the current dispatch.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Director;
class Node;
class PhysicsBody;
class Scene;

struct Touch {
    int id = 0;
    Point2 location;       // design units
    Point2 startLocation;  // where this touch began
};

// Keys and gamepad buttons in the engine's own terms; the host translates its devices into these.
// Back is the device's back key (Escape, Backspace, a gamepad's Start, a phone's back button) and
// is only ever released. A gamepad's triggers and left stick arrive as buttons of their own.
// New codes go at the end: tests and recorded inputs name keys by their numbers.
enum class KeyCode {
    Back,
    Other,
    Space,
    Enter,
    Up,
    Down,
    Left,
    Right,
    W,
    F,
    J,
    P,
    Ctrl,
    PadA,
    PadB,
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    PadLeftTrigger,
    PadRightTrigger,
    PadStickUp,
    PadStickDown,
    PadStickLeft,
    PadStickRight,
};

class EventListener {
public:
    virtual ~EventListener() = default;
    Node* getNode() const { return node_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

private:
    friend class EventDispatcher;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool dead_ = false;
    unsigned long order_ = 0;
};

// Touches one at a time: onTouchBegan claims a touch by returning true; the claimed touch's later
// events go to this listener only, and with swallowTouches listeners below it never see it.
class TouchOneByOneListener : public EventListener {
public:
    static std::unique_ptr<TouchOneByOneListener> create() {
        return std::make_unique<TouchOneByOneListener>();
    }
    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;
    bool swallowTouches = false;
};

// Touches in lists: the touches that began (or moved, ended) in one input event.
class TouchAllAtOnceListener : public EventListener {
public:
    static std::unique_ptr<TouchAllAtOnceListener> create() {
        return std::make_unique<TouchAllAtOnceListener>();
    }
    std::function<void(const std::vector<Touch>&)> onTouchesBegan;
    std::function<void(const std::vector<Touch>&)> onTouchesMoved;
    std::function<void(const std::vector<Touch>&)> onTouchesEnded;
    std::function<void(const std::vector<Touch>&)> onTouchesCancelled;
};

// Key presses arrive once per press (never repeated while the key is held); every press is
// followed by a release, or by a cancel when the key's device went away while it was held (a
// controller unplugged, the window losing the keyboard): the key was not let go on purpose.
class KeyboardListener : public EventListener {
public:
    static std::unique_ptr<KeyboardListener> create() { return std::make_unique<KeyboardListener>(); }
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
    std::function<void(KeyCode)> onKeyCancelled;
};

// Called during the physics step for every pair of bodies that starts to touch. The result
// says whether the contact proceeds; with contact-only physics it changes nothing.
class ContactListener : public EventListener {
public:
    static std::unique_ptr<ContactListener> create() { return std::make_unique<ContactListener>(); }
    std::function<bool(PhysicsBody& a, PhysicsBody& b)> onContactBegin;
};

class EventDispatcher {
public:
    explicit EventDispatcher(Director& director) : director_(director) {}
    ~EventDispatcher();

    template <class L>
    L* addEventListenerWithSceneGraphPriority(std::unique_ptr<L> listener, Node* node) {
        L* raw = listener.get();
        add(std::unique_ptr<EventListener>(std::move(listener)), node);
        return raw;
    }
    void removeEventListener(EventListener* listener);
    // Removes touch, key and contact listeners alike.
    void removeAllEventListeners();
    void removeListenersFor(Node* node);
    int listenerCount() const;

    // Delivery, called by the director with the running scene.
    void dispatchTouchesBegan(Scene* scene, const std::vector<Touch>& touches);
    void dispatchTouchesMoved(Scene* scene, const std::vector<Touch>& touches);
    void dispatchTouchesEnded(Scene* scene, const std::vector<Touch>& touches, bool cancelled = false);
    void dispatchKeyPressed(Scene* scene, KeyCode key);
    void dispatchKeyReleased(Scene* scene, KeyCode key);
    void dispatchKeyCancelled(Scene* scene, KeyCode key);
    void dispatchContact(Scene* scene, PhysicsBody& a, PhysicsBody& b);
    // Forgets every claimed touch (a transition starts, the app goes to the background).
    void forgetTouches() { claims_.clear(); }

private:
    void add(std::unique_ptr<EventListener> listener, Node* node);
    template <class L>
    std::vector<L*> listenersInPriorityOrder(Scene* scene);
    void purge();

    Director& director_;
    std::vector<std::unique_ptr<EventListener>> listeners_;
    std::vector<std::unique_ptr<EventListener>> added_;  // added during a dispatch
    std::map<int, std::vector<EventListener*>> claims_;  // touch id -> one-by-one listeners that claimed it
    std::map<int, bool> swallowed_;                      // touch id -> claimed by a swallowing listener
    int depth_ = 0;
    unsigned long nextOrder_ = 0;
};

}  // namespace engine
