// Keeps SDL and SDL_image initialised while at least one session object lives.
#pragma once

namespace engine {

class SdlSession {
public:
    // `video` asks for the video subsystem (a real window); the headless device needs none.
    explicit SdlSession(bool video = false, bool audio = false);
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    unsigned subsystems_ = 0;
};

}  // namespace engine
