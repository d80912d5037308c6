// What the mixer plays: voices that render themselves a block at a time into a stereo bus.
#pragma once

namespace tv::sound {

/// One sound of the mix. Voices are rendered on the thread that owns the mixer (the game's main
/// thread), a block at a time.
class Voice {
public:
    virtual ~Voice() = default;
    /// Adds frames of interleaved stereo samples into stereo.
    virtual void render(float* stereo, int frames) = 0;
    /// About how loud the next block will be (linear, 1 a full-scale sound): the voice budget
    /// keeps the loudest.
    virtual float loudness() const = 0;
    /// A one-shot that has played out; the mixer lets it go.
    virtual bool finished() const { return false; }
};

} // namespace tv::sound
