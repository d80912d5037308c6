// The tyre model: combined longitudinal and lateral slip on one normalised curve.
#pragma once
#include <cmath>

namespace tv {

/// Shape of a tyre's force curve.
struct TyreCurve {
    float peakSlipRatio = 0.12f;     ///< longitudinal slip at the grip peak
    float peakSlipAngle = 8.0f;      ///< degrees of slip angle at the grip peak
    float slideFactor = 0.78f;       ///< grip left when fully sliding, of the peak
};

/// Tyre force in the contact plane (x along the wheel, y across it).
struct TyreForce {
    float x = 0.0f, y = 0.0f;
};

/// Normalised grip of a combined slip s (1 at the peak): rises as a parabola, then falls
/// smoothly towards the sliding grip.
inline float tyreGrip(float s, float slideFactor) {
    if (s <= 1.0f) return s * (2.0f - s);
    const float d = s - 1.0f;
    return slideFactor + (1.0f - slideFactor) / (1.0f + 0.5f * d * d);
}

/// Force of a tyre under load with slip ratio kappa and slip tan(alpha), the friction
/// coefficients muX (along) and muY (across). Opposes the slip.
inline TyreForce tyreForce(float kappa, float tanAlpha, const TyreCurve& c, float muX, float muY,
                           float load) {
    const float sx = kappa / c.peakSlipRatio;
    const float sy = tanAlpha / std::tan(c.peakSlipAngle * 0.017453293f);
    const float s = std::sqrt(sx * sx + sy * sy);
    if (s < 1e-6f || load <= 0.0f) return {};
    const float f = load * tyreGrip(s, c.slideFactor) / s;
    return {muX * f * sx, -muY * f * sy};
}

} // namespace tv
