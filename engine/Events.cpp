/*
 * Owns the listeners and passes touches, keys and contacts to those whose node belongs to the
 * given scene. Each dispatch raises depth_, calls handlers through raw pointers in priority order,
 * lowers depth_ and purges. While depth_ is above zero, removal only marks a listener dead and
 * additions wait in added_, so those pointers stay valid. Between the events of one touch, claims_
 * and swallowed_ remember by touch id who took it and whether others may see it.
 */
#include "engine/Events.h"

#include <algorithm>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace engine {

// Nodes that outlive the dispatcher must not keep pointing at its director.
EventDispatcher::~EventDispatcher() {
    for (auto& l : listeners_)
        if (l->node_) l->node_->listenerOwner_ = nullptr;
}

// A listener without a node is stored and counted but hears nothing, since delivery looks for the
// node's scene.
void EventDispatcher::add(std::unique_ptr<EventListener> listener, Node* node) {
    listener->node_ = node;
    listener->order_ = nextOrder_++;
    if (node) node->listenerOwner_ = &director_;
    if (depth_ > 0) {
        added_.push_back(std::move(listener));
    } else {
        listeners_.push_back(std::move(listener));
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    for (auto* list : {&listeners_, &added_})
        for (auto& l : *list)
            if (l.get() == listener) l->dead_ = true;
    // Claims are raw pointers that last from one dispatch to the next, so they have to go before
    // purge() frees the listener.
    for (auto& [id, claimants] : claims_) std::erase(claimants, listener);
    purge();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto* list : {&listeners_, &added_})
        for (auto& l : *list) l->dead_ = true;
    // swallowed_ stays as it is: a touch swallowed earlier is still withheld from the list
    // listeners until it ends.
    claims_.clear();
    purge();
}

void EventDispatcher::removeListenersFor(Node* node) {
    for (auto* list : {&listeners_, &added_})
        for (auto& l : *list)
            if (l->node_ == node) {
                l->dead_ = true;
                // During a dispatch the dead listener lives on for a while, perhaps longer than
                // its node, so the pointer is cleared at once.
                l->node_ = nullptr;
                for (auto& [id, claimants] : claims_) std::erase(claimants, l.get());
            }
    purge();
}

int EventDispatcher::listenerCount() const {
    int n = 0;
    for (auto* list : {&listeners_, &added_})
        for (auto& l : *list) n += l->dead_ ? 0 : 1;
    return n;
}

void EventDispatcher::purge() {
    // In a nested dispatch the outer one still holds pointers into the list, so only the outermost
    // cleans up.
    if (depth_ > 0) return;
    std::erase_if(listeners_, [](const auto& l) { return l->dead_; });
    // A listener both added and removed within the same dispatch is not moved over and is
    // destroyed by the clear().
    for (auto& l : added_)
        if (!l->dead_) listeners_.push_back(std::move(l));
    added_.clear();
}

namespace {
// Draw order of the scene's nodes: a later index is drawn over an earlier one.
void numberInDrawOrder(const Node* node, std::unordered_map<const Node*, int>& order, int& next) {
    const auto& children = node->getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z order, as it stops at the first one not below zero.
    // Childless children at -1, 0 and 2 give the numbers 0 for the first, 1 for the node itself,
    // then 2 and 3.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        numberInDrawOrder(children[i].get(), order, next);
    order[node] = next++;
    for (; i < children.size(); ++i) numberInDrawOrder(children[i].get(), order, next);
}
}  // namespace

// Returns a snapshot that handlers may outdate, which is why the callers test dead_ again before
// each call. Listeners still waiting in added_ are not in it.
template <class L>
std::vector<L*> EventDispatcher::listenersInPriorityOrder(Scene* scene) {
    std::vector<L*> out;
    for (auto& l : listeners_) {
        if (l->dead_ || !l->enabled_ || !l->node_ || l->node_->getScene() != scene) continue;
        if (auto* typed = dynamic_cast<L*>(l.get())) out.push_back(typed);
    }
    // Numbering walks the whole scene, so it is skipped when there is nothing to sort.
    if (out.size() > 1) {
        std::unordered_map<const Node*, int> order;
        int next = 0;
        numberInDrawOrder(scene, order, next);
        // The highest draw number comes first; on the same node, the listener added last does.
        std::stable_sort(out.begin(), out.end(), [&](L* a, L* b) {
            int oa = order[a->node_], ob = order[b->node_];
            if (oa != ob) return oa > ob;
            return a->order_ > b->order_;
        });
    }
    return out;
}

void EventDispatcher::dispatchTouchesBegan(Scene* scene, const std::vector<Touch>& touches) {
    ++depth_;
    std::vector<Touch> unswallowed;
    for (const Touch& t : touches) {
        bool swallowed = false;
        // Built anew for each touch, because a handler of the previous one may have changed the
        // scene or the listeners.
        for (auto* l : listenersInPriorityOrder<TouchOneByOneListener>(scene)) {
            if (l->dead_ || !l->onTouchBegan) continue;
            if (l->onTouchBegan(t)) {
                claims_[t.id].push_back(l);
                // Without swallowing, the search goes on, so several listeners can claim one
                // touch, and the list listeners get it too.
                if (l->swallowTouches) {
                    swallowed = true;
                    break;
                }
            }
        }
        swallowed_[t.id] = swallowed;
        if (!swallowed) unswallowed.push_back(t);
    }
    if (!unswallowed.empty())
        for (auto* l : listenersInPriorityOrder<TouchAllAtOnceListener>(scene))
            if (!l->dead_ && l->onTouchesBegan) l->onTouchesBegan(unswallowed);
    --depth_;
    purge();
}

void EventDispatcher::dispatchTouchesMoved(Scene* scene, const std::vector<Touch>& touches) {
    ++depth_;
    std::vector<Touch> unswallowed;
    for (const Touch& t : touches) {
        // A copy, since a handler that removes a listener also erases it from the stored claims
        // during this loop.
        auto claims = claims_[t.id];
        for (auto* l : claims) {
            // The cast holds because only dispatchTouchesBegan() fills claims_, and only with this
            // type.
            auto* one = static_cast<TouchOneByOneListener*>(l);
            if (!one->dead_ && one->getNode() && one->getNode()->getScene() == scene && one->onTouchMoved)
                one->onTouchMoved(t);
        }
        // An id that was never recorded reads as false, so such a touch goes to the list
        // listeners.
        if (!swallowed_[t.id]) unswallowed.push_back(t);
    }
    if (!unswallowed.empty())
        for (auto* l : listenersInPriorityOrder<TouchAllAtOnceListener>(scene))
            if (!l->dead_ && l->onTouchesMoved) l->onTouchesMoved(unswallowed);
    --depth_;
    purge();
}

void EventDispatcher::dispatchTouchesEnded(Scene* scene, const std::vector<Touch>& touches, bool cancelled) {
    ++depth_;
    std::vector<Touch> unswallowed;
    for (const Touch& t : touches) {
        auto claims = claims_[t.id];
        // Erased before the handlers run, so the finished touch leaves no claim behind and its id
        // can be used again.
        claims_.erase(t.id);
        for (auto* l : claims) {
            auto* one = static_cast<TouchOneByOneListener*>(l);
            if (one->dead_ || !one->getNode() || one->getNode()->getScene() != scene) continue;
            auto& handler = cancelled ? one->onTouchCancelled : one->onTouchEnded;
            if (handler) handler(t);
        }
        bool swallowed = swallowed_[t.id];
        swallowed_.erase(t.id);
        if (!swallowed) unswallowed.push_back(t);
    }
    if (!unswallowed.empty())
        for (auto* l : listenersInPriorityOrder<TouchAllAtOnceListener>(scene)) {
            auto& handler = cancelled ? l->onTouchesCancelled : l->onTouchesEnded;
            if (!l->dead_ && handler) handler(unswallowed);
        }
    --depth_;
    purge();
}

// Keys are neither claimed nor swallowed: each enabled listener in the scene with a handler gets
// them, topmost node first.
void EventDispatcher::dispatchKeyPressed(Scene* scene, KeyCode key) {
    ++depth_;
    for (auto* l : listenersInPriorityOrder<KeyboardListener>(scene))
        if (!l->dead_ && l->onKeyPressed) l->onKeyPressed(key);
    --depth_;
    purge();
}

void EventDispatcher::dispatchKeyReleased(Scene* scene, KeyCode key) {
    ++depth_;
    for (auto* l : listenersInPriorityOrder<KeyboardListener>(scene))
        if (!l->dead_ && l->onKeyReleased) l->onKeyReleased(key);
    --depth_;
    purge();
}

void EventDispatcher::dispatchKeyCancelled(Scene* scene, KeyCode key) {
    ++depth_;
    for (auto* l : listenersInPriorityOrder<KeyboardListener>(scene))
        if (!l->dead_ && l->onKeyCancelled) l->onKeyCancelled(key);
    --depth_;
    purge();
}

void EventDispatcher::dispatchContact(Scene* scene, PhysicsBody& a, PhysicsBody& b) {
    ++depth_;
    // The handler's result is dropped, so one listener cannot keep a contact from the next.
    for (auto* l : listenersInPriorityOrder<ContactListener>(scene))
        if (!l->dead_ && l->onContactBegin) l->onContactBegin(a, b);
    --depth_;
    purge();
}

}  // namespace engine
