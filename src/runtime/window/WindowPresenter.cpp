#include "runtime/window/WindowPresenter.h"

#include <algorithm>

#include "runtime/realtime/MonotonicClock.h"

namespace rt {
namespace {

// Pictures are drawn in bands this many picture rows high (a text row, or 16 lines of mode 13h).
constexpr int kBandRows = 16;

// The most of the recent costs, fading slowly.
void noteCost(std::uint64_t& estimate, std::uint64_t cost) { estimate = std::max(cost, estimate - estimate / 8); }

}  // namespace

WindowPresenter::WindowPresenter(SDL_Window* window, ScalingMode mode, bool scanlines)
    : window_(window), mode_(mode), scanlines_(scanlines), put_(window) {}

// surface_ belongs to the SDL window, so only staging_ is freed here.
WindowPresenter::~WindowPresenter() {
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
}

// Another client may resize the window past its largest size (X11 allows 32767 a side): no
// surface is made for it, and the window is asked back within the desktop. Until it is back,
// nothing is drawn.
bool WindowPresenter::oversized() {
    WindowSize pixels;
    SDL_GetWindowSizeInPixels(window_, &pixels.width, &pixels.height);
    if (pixels.width <= kLargestWindow.width && pixels.height <= kLargestWindow.height) return false;
    if (pixels == shrunkFrom_) return true;
    shrunkFrom_ = pixels;
    WindowSize within = kLargestWindow;
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        within = {std::clamp(desktop.w, kSmallestWindow.width, kLargestWindow.width),
                  std::clamp(desktop.h, kSmallestWindow.height, kLargestWindow.height)};
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // Points, not pixels, on a display that scales: the share of the size that fits.
    if (pixels.width > kLargestWindow.width) width = static_cast<int>(static_cast<long long>(width) * within.width / pixels.width);
    if (pixels.height > kLargestWindow.height) height = static_cast<int>(static_cast<long long>(height) * within.height / pixels.height);
    SDL_SetWindowSize(window_, width, height);
    return true;
}

bool WindowPresenter::prepareSurface() {
    surface_ = nullptr;
    if (oversized()) return false;
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return false;
    SDL_Surface* target = surface_;
    if (surface_->format->BytesPerPixel != 4) {
        if (staging_ == nullptr || staging_->w != surface_->w || staging_->h != surface_->h) {
            if (staging_ != nullptr) SDL_FreeSurface(staging_);
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
            if (staging_ == nullptr) return false;
        }
        target = staging_;
    }
    put_.attach(staging_ == nullptr ? surface_ : nullptr);
    layout_ = {4, target->format->Rshift, target->format->Gshift, target->format->Bshift};
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    if (staging_ != nullptr) SDL_FillRect(staging_, nullptr, 0);
    view_ = fitFourByThree(surface_->w, surface_->h);
    tracker_.invalidate();
    return true;
}

bool WindowPresenter::upload() {
    if (staging_ != nullptr) {
        for (SDL_Rect& r : uploads_) {
            SDL_Rect dest = r;
            SDL_BlitSurface(staging_, &r, surface_, &dest);
        }
    }
    int status = 0;
    if (wholeUpload_) {
        status = SDL_UpdateWindowSurface(window_);
    } else if (!put_.put(uploads_)) {
        status = SDL_UpdateWindowSurfaceRects(window_, uploads_.data(), static_cast<int>(uploads_.size()));
    }
    uploads_.clear();
    uploadDue_ = false;
    wholeUpload_ = false;
    // A surface lost to a resize not yet reported: redraw everything next time.
    if (status != 0) layoutDirty_ = true;
    return status == 0;
}

LiveScreen::Result WindowPresenter::present(const pc::Pc& pc, pc::BlinkPhase phase, std::uint64_t limitUs) {
    if (layoutDirty_) {
        pending_.clear();
        uploads_.clear();
        uploadDue_ = false;
        if (!prepareSurface()) return Result::Unchanged;
        layoutDirty_ = false;
        wholeUpload_ = true;
    }
    if (!busy()) {
        const std::vector<Rect>& changed = tracker_.update(pc, phase);
        if (changed.empty()) return Result::Unchanged;
        pending_.assign(changed.rbegin(), changed.rend());
        const pc::Image& picture = tracker_.picture();
        if (!scaler_.configuredFor(picture.width, picture.height, view_)) {
            scaler_.configure(picture.width, picture.height, view_, mode_, scanlines_, layout_);
        }
    }
    SDL_Surface* target = staging_ != nullptr ? staging_ : surface_;
    if (!pending_.empty()) {
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return Result::Unfinished;
        while (!pending_.empty()) {
            const std::uint64_t startUs = monotonicUs();
            if (startUs + bandCostUs_ > limitUs) {
                // Held back, the estimate comes down: one slow band must not stop the drawing for good.
                bandCostUs_ -= bandCostUs_ / 8;
                break;
            }
            Rect& r = pending_.back();
            const int rows = std::min(r.h, kBandRows - r.y % kBandRows);
            const Rect band{r.x, r.y, r.w, rows};
            const Rect out = scaler_.render(tracker_.picture(), band, static_cast<std::uint8_t*>(target->pixels), target->pitch);
            if (!out.empty()) uploads_.push_back({out.x, out.y, out.w, out.h});
            r.y += rows;
            r.h -= rows;
            if (r.h <= 0) pending_.pop_back();
            noteCost(bandCostUs_, monotonicUs() - startUs);
        }
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        if (!pending_.empty()) return Result::Unfinished;
        uploadDue_ = true;
    }
    const std::uint64_t startUs = monotonicUs();
    if (startUs + uploadCostUs_ > limitUs) {
        uploadCostUs_ -= uploadCostUs_ / 8;
        return Result::Unfinished;
    }
    const bool shown = upload();
    noteCost(uploadCostUs_, monotonicUs() - startUs);
    return shown ? Result::Shown : Result::Unchanged;
}

}  // namespace rt
