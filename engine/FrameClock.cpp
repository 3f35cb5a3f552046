#include "engine/FrameClock.h"

#include <algorithm>

namespace engine {

namespace {
constexpr double kUnknownRefreshHz = 60;
// A frame ending less than this share of a period before its due time does not sleep: a display
// that paces presents hands control back within its own jitter of the due time.
constexpr double kNoSleepShareOfPeriod = 0.15;
constexpr double kLongestStepInPeriods = 2;
}  // namespace

FrameClock::FrameClock(double refreshHz) { setRefreshRate(refreshHz); }

void FrameClock::setRefreshRate(double refreshHz) {
    period_ = 1.0 / (refreshHz > 0 ? refreshHz : kUnknownRefreshHz);
}

double FrameClock::beginFrame(double nowSeconds) {
    if (!started_) {
        started_ = true;
        lastBegin_ = nowSeconds;
        return period_;
    }
    double elapsed = std::max(0.0, nowSeconds - lastBegin_);
    lastBegin_ = nowSeconds;
    return std::min(elapsed, kLongestStepInPeriods * period_);
}

double FrameClock::sleepAfterFrame(double nowSeconds) {
    // The first frame has no grid yet; it is anchored where that frame ends.
    double early = anchored_ ? due_ - nowSeconds : 0;
    anchored_ = true;
    if (early > kNoSleepShareOfPeriod * period_) {
        due_ += period_;
        return early;
    }
    if (early >= 0 || early <= -period_) {
        // On time (the display paced us) or hopelessly late: the next frame is due a period from now.
        due_ = nowSeconds + period_;
    } else {
        // A little late: keep the grid, so the next frame makes up the difference.
        due_ += period_;
    }
    return 0;
}

}  // namespace engine
