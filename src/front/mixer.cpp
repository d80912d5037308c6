#include "front/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "engine/engine.h"
#include "platform/audio.h"

namespace tv::front {

Mixer::~Mixer() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool Mixer::open() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logLine(std::string("front: no audio (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Mixer::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        logLine(std::string("front: no audio device (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    rate_ = have.freq;
    // The music is the first thing a start plays; it is made beside the window's first frames.
#ifdef __EMSCRIPTEN__
    // The browser build has no second thread: the music is made here, before the first frame.
    std::promise<Clip> made;
    made.set_value(synthesize(Sound::Music, rate_));
    music_ = made.get_future();
#else
    music_ = std::async(std::launch::async, [rate = rate_] { return synthesize(Sound::Music, rate); });
#endif
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Mixer::openWithoutDevice(int rate) {
    rate_ = rate;
    deviceless_ = true;
}

void Mixer::lock() {
    if (device_) SDL_LockAudioDevice(device_);
}
void Mixer::unlock() {
    if (device_) SDL_UnlockAudioDevice(device_);
}

const Clip* Mixer::clip(Sound sound) {
    auto& c = clips_[sound];
    if (!c && sound == Sound::Music && music_.valid()) {
        if (music_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        c = std::make_unique<Clip>(music_.get());
    }
    if (!c) c = std::make_unique<Clip>(synthesize(sound, rate_));
    return c.get();
}

void Mixer::playOneShot(Sound sound, float volume) {
    if (!isOpen()) return;
    const Clip* c = clip(sound);
    lock();
    if (oneShots_.size() < 8) oneShots_.push_back({c, 0, volume, 1, false, false, false});
    unlock();
}

void Mixer::update(const Engine& engine, const CarSound& car) {
    if (!isOpen()) return;
    // The shown, enabled audio sources that play or hold a clip we have.
    std::vector<AudioSource*> sources;
    for (auto& root : engine.roots()) root->getComponentsInChildren<AudioSource>(sources);
    struct Want {
        const AudioSource* src;
        const Clip* clip;
    };
    std::vector<Want> wanted;
    for (AudioSource* s : sources) {
        if (!s->enabled() || (!s->isPlaying() && !s->isPaused())) continue;
        auto sound = soundForClip(s->clip);
        if (!sound || *sound == Sound::Engine || *sound == Sound::Squeal) {
            // The car sounds are the window's own; a clip we cannot make is said once.
            if (!sound && !warned_[s->clip]) {
                warned_[s->clip] = true;
                logLine("front: no sound for clip \"" + s->clip + "\"; it stays silent");
            }
            continue;
        }
        wanted.push_back({s, clip(*sound)});
    }
    const bool paused = engine.audioPaused;
    const bool stopped = engine.timeScale() == 0.0f;   // a paused drive: the car falls quiet
    lock();
    masterPause_ = paused;
    std::set<Key> keep;
    for (const Want& w : wanted) {
        Key k{w.src, w.src->startedAt()};
        keep.insert(k);
        Voice& v = voices_[k];
        v.clip = w.clip;
        v.volume = std::clamp(w.src->volume, 0.0f, 1.0f);
        v.pitch = std::clamp(w.src->pitch, 0.1f, 4.0f);
        v.loop = w.src->loop;
        v.paused = w.src->isPaused();
    }
    for (auto it = voices_.begin(); it != voices_.end();) it = keep.count(it->first) ? std::next(it) : voices_.erase(it);
    engine_.set(car.rpm, car.load, car.present && !stopped ? 0.16f + 0.1f * car.load : 0.0f);
    squeal_.set(car.present && !stopped ? 0.3f * std::clamp(car.squeal, 0.0f, 1.0f) : 0.0f);
    unlock();
}

void Mixer::callback(void* self, Uint8* stream, int bytes) {
    auto* m = static_cast<Mixer*>(self);
    m->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void Mixer::mix(float* out, int frames) {
    scratch_.assign(static_cast<size_t>(frames), 0.0f);
    float* mono = scratch_.data();
    if (!masterPause_) {
        auto play = [&](Voice& v) {
            if (!v.clip || v.paused || v.finished || v.clip->samples.empty()) return;
            const auto& s = v.clip->samples;
            const double step = v.pitch * v.clip->rate / rate_;
            const double n = static_cast<double>(s.size());
            for (int i = 0; i < frames; ++i) {
                if (v.position >= n) {
                    if (!v.loop) {
                        v.finished = true;
                        break;
                    }
                    v.position -= n;
                }
                size_t a = static_cast<size_t>(v.position);
                size_t b = a + 1 < s.size() ? a + 1 : (v.loop ? 0 : a);
                float f = static_cast<float>(v.position - static_cast<double>(a));
                mono[i] += v.volume * (s[a] + (s[b] - s[a]) * f);
                v.position += step;
            }
        };
        for (auto& [key, v] : voices_) play(v);
        for (auto& v : oneShots_) play(v);
        std::erase_if(oneShots_, [](const Voice& v) { return v.finished; });
        engine_.render(mono, frames, rate_);
        squeal_.render(mono, frames, rate_);
    }
    for (int i = 0; i < frames; ++i) {
        float v = std::tanh(mono[i] * 0.9f);   // soft limit: many sounds at once never crack
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
}

} // namespace tv::front
