/*
 * Sorts SDL events by type and passes them on by three routes: mouse and fingers become touches
 * queued on the director, keys go through one shared Keyboard, and each open controller feeds a
 * Gamepad of its own. State kept between events pairs the beginnings with the ends: the mouse
 * flag, the map from SDL fingers to touch numbers and the map of open controllers. Moves and
 * releases that have no known beginning are dropped. Events have to be handled in the order SDL
 * queued them, because a key-up looks ahead in the queue for a loss of focus.
 */
#include "engine/SdlInput.h"

#include <SDL.h>

#include "engine/Director.h"

namespace engine {

// Owns the SDL handle and closes it once. The pad is disconnected first, while the device behind
// it is still open.
struct SdlInput::Controller {
    SDL_GameController* handle = nullptr;
    Gamepad pad;
    Controller(SDL_GameController* h, Director& d) : handle(h), pad(d) {}
    ~Controller() {
        pad.disconnect();
        if (handle) SDL_GameControllerClose(handle);
    }
};

// SDL key codes follow the keyboard layout, so the letters here are those printed on the keys, not
// places on the board. Several keys may share a code: Escape and Backspace cannot be told apart
// afterwards.
KeyCode keyCodeOfSdlKey(int sdlKey) {
    switch (sdlKey) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return KeyCode::Back;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Enter;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_w:
            return KeyCode::W;
        case SDLK_f:
            return KeyCode::F;
        case SDLK_j:
            return KeyCode::J;
        case SDLK_p:
            return KeyCode::P;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return KeyCode::Ctrl;
        default:
            return KeyCode::Other;
    }
}

namespace {
GamepadButton buttonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return GamepadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return GamepadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return GamepadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return GamepadButton::Y;
        case SDL_CONTROLLER_BUTTON_START:
            return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_BACK:
            return GamepadButton::Select;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return GamepadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return GamepadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return GamepadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return GamepadButton::DpadRight;
        default:
            return GamepadButton::Other;
    }
}

// The right stick has no name here and arrives as Other, like any axis not listed.
GamepadAxis axisOf(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return GamepadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return GamepadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return GamepadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return GamepadAxis::RightTrigger;
        default:
            return GamepadAxis::Other;
    }
}
}  // namespace

SdlInput::SdlInput(Director& director, Size2 frameSize)
    : director_(director), keyboard_(director), frameSize_(frameSize) {}

namespace {
// SDL lets go of the keys held when a window loses the keyboard by queueing their key-ups ahead
// of the focus-lost event itself; those key-ups must count as the focus going, not as releases.
bool focusLossQueued() {
    SDL_Event ahead[16];
    // Peeking leaves the events in the queue, so the focus loss is still handled in its turn. The
    // type range lets in window events alone, and the first 16 of them are looked at. On an error
    // the count is negative and the loop does not run.
    const int n = SDL_PeepEvents(ahead, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
        if (ahead[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST) return true;
    return false;
}
}  // namespace

// Defined here because destroying the map needs the complete Controller, which the header only
// declares.
SdlInput::~SdlInput() = default;

bool SdlInput::handle(const SDL_Event& e) {
    // With a logical size set, SDL already reports mouse positions in frame pixels and finger
    // positions normalised to the letterboxed picture.
    auto toDesign = [this](float px, float py) { return Point2{px, frameSize_.height - py}; };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches. Those are swallowed, or each finger
            // would count a second time as touch 0. Other buttons count as consumed too.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
            mouseDown_ = true;
            director_.queueTouchBegan(
                0, toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            // Without the button down this is mere hovering, and a touch cannot move before it
            // began.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
            director_.queueTouchMoved(
                0, toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                return true;
            // Cleared so that later motion is hovering again and a second release ends nothing.
            mouseDown_ = false;
            director_.queueTouchEnded(
                0, toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions run from 0 to 1 with y down. In a frame of 800 by 600, (0.25, 0.25)
            // becomes (200, 150) in pixels and (200, 450) once y is turned up.
            Point2 p = toDesign(e.tfinger.x * frameSize_.width, e.tfinger.y * frameSize_.height);
            if (e.type == SDL_FINGERDOWN) {
                // Numbers are not handed out again: with fingers 1 and 2 down, lifting the first
                // and touching anew gives 3. Counting from 1 keeps them apart from the mouse's 0.
                int id = nextFinger_++;
                fingers_[e.tfinger.fingerId] = id;
                director_.queueTouchBegan(id, p);
            } else if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end()) {
                if (e.type == SDL_FINGERMOTION) {
                    director_.queueTouchMoved(it->second, p);
                } else {
                    director_.queueTouchEnded(it->second, p);
                    // Erased only after the touch number has been used. SDL may give the same
                    // finger id to a later touch, which then gets a new number.
                    fingers_.erase(it);
                }
            }
            return true;
        }
        case SDL_KEYDOWN: {
            // Held keys repeat; the game hears one press per press.
            if (!e.key.repeat) keyboard_.key(keyCodeOfSdlKey(e.key.keysym.sym), true);
            return true;
        }
        case SDL_KEYUP:
            // If a key is held when the window loses the keyboard, its key-up is handled first and
            // the loss is found waiting behind it. The keyboard must hear of the loss before the
            // key-up. focusLost() runs again when the loss itself arrives, so it has to bear
            // repeated calls.
            if (focusLossQueued()) keyboard_.focusLost();
            keyboard_.key(keyCodeOfSdlKey(e.key.keysym.sym), false);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keyboard_.focusLost();
            // Not consumed, so the host can still act on the window event.
            return false;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                // When a device is added, SDL gives its index in the device list; the removal,
                // button and axis events carry the instance id instead. The map is keyed by that
                // id so that they can find the controller.
                int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                if (controllers_.count(id)) {
                    // Opening a controller twice yields the same handle with one more reference,
                    // so this close gives back the extra one and the first stays usable.
                    SDL_GameControllerClose(c);  // already open: SDL reports controllers present at start
                } else {
                    controllers_[id] = std::make_unique<Controller>(c, director_);
                }
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Erasing runs the Controller's destructor, which disconnects the pad and closes the
            // handle. An id that was never opened is ignored.
            controllers_.erase(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto it = controllers_.find(e.cbutton.which); it != controllers_.end())
                it->second->pad.button(buttonOf(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (auto it = controllers_.find(e.caxis.which); it != controllers_.end()) {
                // SDL's range is lopsided, -32768 to 32767: the lowest value divides to slightly
                // below -1 and is clamped on the next line, while the highest gives exactly 1.
                float v = static_cast<float>(e.caxis.value) / 32767.0f;
                it->second->pad.axis(axisOf(e.caxis.axis), v < -1 ? -1 : v);
            }
            return true;
        default:
            return false;
    }
}

}  // namespace engine
