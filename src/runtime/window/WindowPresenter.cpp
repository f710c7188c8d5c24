#include "runtime/window/WindowPresenter.h"

namespace rt {

WindowPresenter::WindowPresenter(SDL_Window* window, ScalingMode mode, bool scanlines)
    : window_(window), mode_(mode), scanlines_(scanlines) {}

WindowPresenter::~WindowPresenter() {
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
}

bool WindowPresenter::prepareSurface() {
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
    layout_ = {4, target->format->Rshift, target->format->Gshift, target->format->Bshift};
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    if (staging_ != nullptr) SDL_FillRect(staging_, nullptr, 0);
    view_ = fitFourByThree(surface_->w, surface_->h);
    tracker_.invalidate();
    return true;
}

bool WindowPresenter::present(const pc::Pc& pc, pc::BlinkPhase phase) {
    const bool whole = layoutDirty_;
    if (whole && !prepareSurface()) return false;
    const std::vector<Rect>& changed = tracker_.update(pc, phase);
    if (changed.empty() && !whole) return false;

    const pc::Image& picture = tracker_.picture();
    if (!scaler_.configuredFor(picture.width, picture.height, view_)) {
        scaler_.configure(picture.width, picture.height, view_, mode_, scanlines_, layout_);
    }
    SDL_Surface* target = staging_ != nullptr ? staging_ : surface_;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    uploads_.clear();
    for (const Rect& r : changed) {
        const Rect out = scaler_.render(picture, r, static_cast<std::uint8_t*>(target->pixels), target->pitch);
        if (!out.empty()) uploads_.push_back({out.x, out.y, out.w, out.h});
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (staging_ != nullptr) {
        for (SDL_Rect& r : uploads_) {
            SDL_Rect dest = r;
            SDL_BlitSurface(staging_, &r, surface_, &dest);
        }
    }
    const int status = whole ? SDL_UpdateWindowSurface(window_)
                             : SDL_UpdateWindowSurfaceRects(window_, uploads_.data(), static_cast<int>(uploads_.size()));
    // A surface lost to a resize not yet reported: redraw everything next time.
    layoutDirty_ = status != 0;
    return status == 0;
}

}  // namespace rt
