#pragma once
// Services that hang off the frame loop (physics, UI input, audio, the renderer) implement
// EngineSystem; the Engine calls them at fixed points of each frame.

namespace rl {

class StateHasher;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // First in the frame, before its clocks advance or its input is polled: the state here is
  // exactly what the frame before left (or what a scene opened outside the frame loop left).
  virtual void BeforeFrame() {}
  // After input is polled, before any fixed step (UI hit tests, touch routing).
  virtual void BeforeFixedSteps() {}
  // One fixed step of dt seconds, after every FixedUpdate; collision callbacks go out here.
  virtual void FixedStep(float /*dt*/) {}
  // After LateUpdate and pending destructions (audio mixing, camera-driven state).
  virtual void AfterLateUpdate() {}
  // Last in the frame, after any scene switch.
  virtual void Render() {}
  // Before the objects of the outgoing scene are destroyed.
  virtual void BeforeSceneUnload() {}
  // After they are gone and before the incoming scene wakes.
  virtual void AfterSceneUnload() {}
  // Adds the simulation state this system owns (bodies, solver state) to a state hash, in an
  // order that depends only on the run, never on addresses. Systems without such state (the
  // renderer, audio) add nothing.
  virtual void HashState(StateHasher& /*hasher*/) const {}
};

}  // namespace rl
