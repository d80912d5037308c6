// Frame time and time scale.
#pragma once

namespace tv {

float deltaTime();            ///< this frame's time step in seconds, scaled by the time scale
float unscaledDeltaTime();    ///< this frame's time step in seconds, unscaled
double gameTime();            ///< scaled seconds since start-up
double realTime();            ///< unscaled seconds since start-up
float timeScale();            ///< 1 runs the game at normal speed, 0 stands it still
void setTimeScale(float scale); ///< survives scene loads
float fixedStep();            ///< the physics step in seconds
long frameCount();            ///< frames run since start-up

} // namespace tv
