/*
 * Keeps a running total of samples due by the engine's clock and renders only the difference, so
 * rounding does not build up.
 */
#include "sound/recording.h"

#include <cmath>

#include "engine/engine.h"
#include "platform/app.h"

namespace tv::sound {

void SoundRecording::frame(const Engine& engine) {
    if (!wav_.isOpen()) return;
    sound_.update(engine.frameView());
    const auto due = static_cast<std::uint64_t>(std::llround(engine.realTime() * sound_.rate()));
    if (due <= written_) return;
    const int frames = static_cast<int>(due - written_);
    buffer_.resize(static_cast<size_t>(frames) * 2);
    sound_.render(buffer_.data(), frames);
    if (!wav_.write(buffer_.data(), frames) && !reported_) {
        // The run goes on; the program's exit says the file is incomplete.
        reported_ = true;
        logLine("sound: the recording stopped: a write failed (" + wav_.failure() + ")");
    }
    // Advances after a failed write too, so later frames do not render the same stretch again.
    written_ = due;
}

} // namespace tv::sound
