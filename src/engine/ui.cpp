// Behaviour of the interface elements and audio sources as engine state.
#include <cmath>

#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace tv {

// True means the press was accepted, even if no action is bound.
bool Button::press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    auto actions = onClick; // an action may rebind the button
    for (auto& action : actions)
        if (action) action();
    return true;
}

void Toggle::setIsOn(bool on) {
    if (on_ == on) return;
    // Stored before the handlers run, so one that reads the toggle sees the new state and one that
    // sets the same value again returns at once. The handlers run from a copy and may change the
    // list.
    on_ = on;
    auto handlers = onValueChanged;
    for (auto& h : handlers)
        if (h) h(on);
}

// Clamps first, then rounds, and compares last: in a whole-number range of 0 to 10, 12.7 becomes
// 10, and handlers stay silent if it was 10 already.
void Slider::setValue(float v) {
    if (v < minValue) v = minValue;
    if (v > maxValue) v = maxValue;
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    auto handlers = onValueChanged;
    for (auto& h : handlers)
        if (h) h(v);
}

void Animation::play() {
    playing_ = true;
    time_ = 0;
}
void Animation::stop() {
    playing_ = false;
    time_ = 0;
}
void Animation::onStart() {
    if (playOnStart) play();
}
void Animation::onUpdate() {
    // Unscaled time keeps the animation running while game time is slowed or stopped.
    if (playing_) time_ += unscaledDeltaTime();
}

void AudioSource::onCreate() {
    // Starting to play keeps a pause made before the source's own creation step.
    if (playOnStart && !playing_) {
        playing_ = true;
        if (auto* e = runningEngine()) startedAt_ = e->realTime();
    }
}
void AudioSource::play() {
    playing_ = true;
    paused_ = false;
    if (auto* e = runningEngine()) startedAt_ = e->realTime();
}
// playing_ stays set, which lets unPause resume without a new start time.
void AudioSource::pause() { paused_ = true; }
void AudioSource::unPause() {
    paused_ = false;
    if (!playing_) play();
}
void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
}

std::shared_ptr<Material> makeMaterial(std::string name, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    return m;
}

} // namespace tv
