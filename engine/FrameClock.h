// Paces a host's frame loop to the display's refresh rate when the display does not pace the
// presents itself (no vsync: a software renderer, a virtual X server, a driver that ignores the
// swap interval). The clock only computes; the host reads the time and does the sleeping, so the
// rule is the same on every platform and can be tested with a fake clock.
#pragma once

namespace engine {

class FrameClock {
public:
    // `refreshHz` <= 0 means the rate is unknown: 60 Hz.
    explicit FrameClock(double refreshHz = 0);

    void setRefreshRate(double refreshHz);
    double periodSeconds() const { return period_; }

    // At the start of a frame: the seconds the game advances in it. That is the real time since
    // the previous frame began, but never more than two periods, so a slow frame is made up by at
    // most one frame's worth of game time (the game slows down instead of leaping, and a long
    // step cannot make the next frame slower still). The first frame advances one period.
    double beginFrame(double nowSeconds);

    // After the frame has been presented: how many seconds to sleep before the next frame. Frames
    // are due on a grid of one period. When the frame ends close to its due time (a display that
    // paces presents returns from the present just then) there is no sleep and the grid follows
    // the display, so it never fights vsync; a frame that is late by more than a period moves
    // the grid instead of being followed by a burst of frames without sleep.
    double sleepAfterFrame(double nowSeconds);

private:
    double period_ = 1.0 / 60;
    double lastBegin_ = 0;
    double due_ = 0;
    bool started_ = false;
    bool anchored_ = false;
};

}  // namespace engine
