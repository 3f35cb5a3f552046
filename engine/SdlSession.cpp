/*
 * Starts the SDL subsystems asked for and gives them back on destruction, while all sessions share
 * one start of SDL_image through a count.
 */
#include "engine/SdlSession.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

#include "engine/Log.h"

namespace engine {

namespace {
int imageUsers = 0;
}

SdlSession::SdlSession(bool video, bool audio) {
    Uint32 flags = SDL_INIT_EVENTS | SDL_INIT_TIMER;
    if (video) flags |= SDL_INIT_VIDEO;
    if (audio) flags |= SDL_INIT_AUDIO;
    if (SDL_InitSubSystem(flags) != 0) {
        logFormatted("cannot start SDL: %s", SDL_GetError());
        return;
    }
    subsystems_ = flags;
    if (imageUsers++ == 0) IMG_Init(IMG_INIT_PNG);
    ok_ = true;
}

SdlSession::~SdlSession() {
    // A failed session was never counted, so it must not lower the count.
    if (!ok_) return;
    if (--imageUsers == 0) IMG_Quit();
    SDL_QuitSubSystem(subsystems_);
}

}  // namespace engine
