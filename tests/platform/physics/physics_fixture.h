#pragma once
// Shared set-up for the physics tests: an engine with 0.02 s steps and one step per frame, flat
// ground, and a component that records what the physics reports to its object.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "support/test_vehicle.h"

namespace rl {

inline constexpr float kStep = 0.02f;

// Records collision begins and trigger entries delivered to its object.
class ContactProbe : public Behaviour {
 public:
  RL_COMPONENT(ContactProbe)
  static void Reflect(TypeBuilder<ContactProbe>&) {}

  struct Hit {
    std::string this_collider;   // name of contacts[0].thisCollider's object
    std::string other_collider;  // name of collision.collider's object
    std::string other_object;    // collision.gameObject
    float speed = 0;             // |relativeVelocity|
    int contacts = 0;
  };
  std::vector<Hit> hits;
  std::vector<std::string> triggers;  // names of the other colliders' objects

  void OnCollisionEnter(const Collision& c) override {
    Hit h;
    h.this_collider = c.contacts.empty() || !c.contacts[0].thisCollider
                          ? ""
                          : c.contacts[0].thisCollider->gameObject()->name();
    h.other_collider = c.collider ? c.collider->gameObject()->name() : "";
    h.other_object = c.gameObject ? c.gameObject->name() : "";
    h.speed = c.relativeVelocity.magnitude();
    h.contacts = c.contactCount();
    hits.push_back(h);
  }
  void OnTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject()->name()); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Flat static ground whose top face is at y = 0.
  GameObject* Ground(float friction = 0.6f) {
    GameObject* g = engine.CreateGameObject("Ground");
    g->transform().set_position({0, -0.5f, 0});
    auto* box = g->AddComponent<BoxCollider>();
    box->set_size({1000, 1, 1000});
    box->friction = friction;
    return g;
  }
  GameObject* Box(const std::string& name, const Vector3& position, const Vector3& size,
                  float mass = 0) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform().set_position(position);
    o->AddComponent<BoxCollider>()->set_size(size);
    if (mass > 0) o->AddComponent<Rigidbody>()->set_mass(mass);
    return o;
  }
  TestVehicle Vehicle(const Vector3& position = {0, TestVehicle::kRideHeight + 0.05f, 0},
                      const Quaternion& rotation = Quaternion::Identity()) {
    return TestVehicle::Create(engine, position, rotation);
  }
  void Run(int steps) { engine.RunFrames(steps, kStep); }

  Engine engine;
};

}  // namespace rl
