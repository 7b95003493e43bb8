#pragma once
// The camera's part of the game step, for the loop's host: the camera moves
// once a step by the step time of the character globals, and a shake that
// the scenario or the shooter asks for starts on its current rig.

namespace zalvern::game {

class Camera;
struct CharacterGlobals;

// The camera's update and then its sway phase, both with the globals' step
// time. Answers whether the view is under water.
bool stepCamera(Camera& camera, CharacterGlobals const& globals);

// A shake of the current rig: the duration in ticks as given, the amplitude
// in the game's distance units (x 0.3937008 to world units). The time the
// rig already shook is kept.
void startCameraShake(Camera& camera, float duration, int amplitude);

}  // namespace zalvern::game
