// The same inputs give bit-identical motion in a fresh world, in this process or another.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "physics_fixture.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

// A vehicle towing a trailer over bumpy terrain into a row of loose crates, with a scripted
// mix of throttle, steering and braking. Returns every body's pose and every wheel's state.
std::vector<float> Drive() {
  Engine engine;
  GameObject* t = engine.CreateGameObject("Terrain");
  // With the offset of -0.5, the surface stays between about y = -0.8 and -0.12, because the
  // heights below run from -0.3 to 0.38; everything placed later starts above it.
  t->transform().set_position({-64, -0.5f, -32});
  auto* terrain = t->AddComponent<TerrainCollider>();
  terrain->set_resolutionX(129);
  terrain->set_resolutionZ(129);
  std::vector<float> heights(129 * 129);
  // Samples are stored row by row with x running fastest, so the index is z * 129 + x. The modulo
  // term adds steps of 0.02 up to 0.08: x = 3, z = 1 gives 34 % 5 = 4, so 0.08.
  for (int z = 0; z < 129; ++z)
    for (int x = 0; x < 129; ++x)
      heights[static_cast<size_t>(z * 129 + x)] =
          0.3f * std::sin(x * 0.37f) * std::cos(z * 0.23f) + 0.02f * ((x * 7 + z * 13) % 5);
  terrain->set_heights(std::move(heights));
  TestVehicle v = TestVehicle::Create(engine, {0, 1.2f, 0});
  GameObject* trailer = engine.CreateGameObject("Trailer");
  trailer->transform().set_position({0, 1.0f, -5});
  auto* skids = trailer->AddComponent<BoxCollider>();
  skids->set_size({1.6f, 0.8f, 3});
  skids->friction = 0;
  trailer->AddComponent<Rigidbody>()->set_mass(200);
  auto* hinge = trailer->AddComponent<HingeJoint>();
  // The anchor is in the trailer's own space: from {0, 1.0, -5} it lands at {0, 1.2, -2.4}, level
  // with the vehicle's starting height.
  hinge->set_anchor({0, 0.2f, 2.6f});
  hinge->set_axis(Vector3::Up());
  hinge->set_connectedBody(v.body);
  std::vector<Rigidbody*> crates;
  for (int i = 0; i < 6; ++i) {
    GameObject* c = engine.CreateGameObject("Crate");
    // Centres 0.6 apart with boxes 0.5 wide leave gaps of 0.1, so the row spans x from -1.75 to
    // 1.75 across the vehicle's path.
    c->transform().set_position({-1.5f + i * 0.6f, 1.0f, 15});
    c->AddComponent<BoxCollider>()->set_size({0.5f, 0.5f, 0.5f});
    crates.push_back(c->AddComponent<Rigidbody>());
    crates.back()->set_mass(20);
  }
  for (int step = 0; step < 600; ++step) {
    // The inputs depend on the step number alone, so every run gets the same script: nine seconds
    // of throttle, then three of braking.
    const float steer = 8 * std::sin(step * 0.031f);
    const float motor = step < 450 ? 350.0f : 0.0f;
    v.Drive(motor, step >= 450 ? 2500.0f : 0.0f, steer);
    engine.Frame(kStep);
  }
  std::vector<float> out;
  auto pose = [&](const Transform& tr) {
    const Vector3 p = tr.position();
    const Quaternion q = tr.rotation();
    // Seven floats per pose fix the layout the test indexes into: vehicle at 0, trailer at 7,
    // crates from 14, wheels from 56.
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  };
  pose(v.root->transform());
  pose(trailer->transform());
  for (Rigidbody* c : crates) pose(c->transform());
  for (WheelCollider* w : v.wheels) {
    pose(w->visual->transform());
    out.insert(out.end(), {w->springTravel(), w->spinVelocity()});
  }
  return out;
}

TEST(DeterminismTest, FreshWorldsAndOtherProcessesMatchBitForBit) {
  const std::vector<float> first = Drive();
  const std::vector<float> second = Drive();
  ASSERT_EQ(first.size(), second.size());
  // Comparing bytes is stricter than comparing floats, since it tells 0 from -0.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // The run went somewhere: the vehicle drove past the crates and scattered some of them.
  EXPECT_GT(first[2], 20.0f);
  int scattered = 0;
  // Index 14 + 7 * i + 2 is the z of crate i, for example 30 for crate 2; it counts once it is
  // over 0.5 from its starting z of 15.
  for (int i = 0; i < 6; ++i) scattered += std::fabs(first[14 + 7 * i + 2] - 15) > 0.5f;
  EXPECT_GT(scattered, 0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    const std::vector<float> mine = Drive();
    const char* p = reinterpret_cast<const char*>(mine.data());
    size_t left = mine.size() * sizeof(float);
    // A write to a pipe may take only part of the data, so the loop advances by what was accepted.
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) _exit(1);
      p += n;
      left -= static_cast<size_t>(n);
    }
    // _exit ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the test runner.
    _exit(0);
  }
  // The parent must drop its own write end, or read would never report end of file if the child
  // died early.
  close(fds[1]);
  std::vector<float> theirs(first.size());
  char* p = reinterpret_cast<char*>(theirs.data());
  size_t left = theirs.size() * sizeof(float);
  // Draining the pipe before waitpid matters: a child blocked on a full pipe would never exit.
  while (left > 0) {
    const ssize_t n = read(fds[0], p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(left, 0u);
  EXPECT_EQ(std::memcmp(first.data(), theirs.data(), first.size() * sizeof(float)), 0);
}

// The engine's state hash after a short drive on flat ground, with one change made after it
// that moves no transform: only what the physics world adds to the hash can see it.
std::uint64_t HashAfterDrive(const std::function<void(TestVehicle&)>& change) {
  Engine engine;
  GameObject* ground = engine.CreateGameObject("Ground");
  ground->transform().set_position({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->set_size({200, 1, 200});
  TestVehicle v = TestVehicle::Create(engine, {0, TestVehicle::kRideHeight + 0.05f, 0});
  v.Drive(300, 0, 6);
  engine.RunFrames(40, kStep);
  // No frame runs after the change, as a step would turn a new velocity into a new position and
  // let the transforms alone alter the hash.
  change(v);
  return engine.StateHash();
}

TEST(DeterminismTest, TheStateHashSeesBodiesAndWheelsNotJustTransforms) {
  const std::uint64_t baseline = HashAfterDrive([](TestVehicle&) {});
  // Without this check, a hash that varied from run to run would pass all the inequalities below.
  EXPECT_EQ(HashAfterDrive([](TestVehicle&) {}), baseline);
  const std::vector<std::pair<const char*, std::function<void(TestVehicle&)>>> cases = {
      {"velocity",
       [](TestVehicle& v) {
         Vector3 vel = v.body->velocity();
         // This moves the velocity to the very next float, the smallest change the hash could be
         // asked to notice.
         vel.x = std::nextafter(vel.x, 100.0f);
         v.body->set_velocity(vel);
       }},
      {"angular velocity",
       [](TestVehicle& v) { v.body->set_angularVelocity(v.body->angularVelocity() * 2); }},
      {"a wheel's torque", [](TestVehicle& v) { v.wheels[2]->set_motorTorque(301); }},
      {"a wheel's steering", [](TestVehicle& v) { v.wheels[0]->set_steerAngle(-6); }},
  };
  // Each case drives a fresh world, so changes never add up.
  for (const auto& [what, change] : cases) EXPECT_NE(HashAfterDrive(change), baseline) << what;
}

}  // namespace
}  // namespace rl
