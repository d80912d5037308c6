/*
 * Keeps an SDL audio queue topped up to a set time ahead with sound rendered on the caller's
 * thread; until open() has succeeded, pump() does nothing.
 */
#include "front/mixer.h"

#include <algorithm>
#include <string>

#include "platform/app.h"
#include "sound/scene_sound.h"

namespace tv::front {

AudioOut::~AudioOut() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioOut::open() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logLine(std::string("front: no audio (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;   // queued from the main thread
    // Only the rate may differ from the one asked for; SDL converts the rest, so pump() can count
    // on stereo floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        logLine(std::string("front: no audio device (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    rate_ = have.freq;
    // SDL opens devices paused: without this the queue would never drain.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOut::pump(sound::SceneSound& sound) {
    if (!device_) return;
    // Bytes to stereo frames of 8 bytes each: 38400 queued bytes are 4800 frames.
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(device_) / (2 * sizeof(float)));
    const int ahead = static_cast<int>(kAheadSeconds * rate_);
    // After a stall the queue ran dry: start again from now rather than catching up.
    const int frames = std::min(ahead - queued, static_cast<int>(0.25 * rate_));
    // Zero or less means enough is still queued.
    if (frames <= 0) return;
    buffer_.resize(static_cast<size_t>(frames) * 2);
    sound.render(buffer_.data(), frames);
    if (SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float))) != 0)
        logLine(std::string("front: the sound could not be queued (") + SDL_GetError() + ")");
}

} // namespace tv::front
