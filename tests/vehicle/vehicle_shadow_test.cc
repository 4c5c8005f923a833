// Jeep_03's blob shadow on real physics: under the body on the ground, as long and wide as the
// wheels' footprint, turned with the vehicle and cast away from the sun; paler off the ground,
// gone high up and under a display model.

#include "vehicle/vehicle_shadow.h"

#include <cmath>

#include "platform/engine/particle_field.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class VehicleShadowTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    GameObject* g = engine().CreateGameObject("Ground");
    g->transform().set_position({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->set_size({400, 1, 400});
    field_ = &ParticleField::Install(engine());
    // Facing +X.
    car_ = engine().Instantiate("CARS/Jeep_03", {5, 1, 3}, Quaternion::Euler(0, 90, 0));
    ASSERT_NE(car_, nullptr);
    shadow_ = car_->GetComponent<VehicleShadow>();
    ASSERT_NE(shadow_, nullptr) << "every vehicle carries it";
    Step(50);
  }
  ParticleField* field_ = nullptr;
  GameObject* car_ = nullptr;
  VehicleShadow* shadow_ = nullptr;
};

TEST_F(VehicleShadowTest, LiesUnderTheBodyAcrossTheWheelsFootprintAwayFromTheSun) {
  engine().palette().toward_sun = {0, 1, 0};
  Step(1);
  ASSERT_EQ(field_->blobs().size(), 1u);
  const ShadowBlob b = field_->blobs()[0];
  const Vector3 body = car_->transform().position();
  EXPECT_NEAR(b.centre.y, 0, 0.05f) << "on the ground";
  EXPECT_LT((Vector3{b.centre.x, 0, b.centre.z} - Vector3{body.x, 0, body.z}).magnitude(), 0.6f);
  // A sun low in the east puts it to the west, on the ground still.
  engine().palette().toward_sun = {1, 0.5f, 0};  // would fall 2.4 m away
  Step(1);
  ASSERT_EQ(field_->blobs().size(), 1u);
  const ShadowBlob& west = field_->blobs()[0];
  EXPECT_NEAR(west.centre.x, b.centre.x - 2.0f, 0.05f) << "as far as a shadow falls, capped";
  EXPECT_NEAR(west.centre.z, b.centre.z, 0.05f);
  EXPECT_NEAR(west.centre.y, 0, 0.05f);
  EXPECT_GT(b.normal.y, 0.99f);
  EXPECT_GT(b.forward.x, 0.99f) << "turned with the vehicle";
  EXPECT_GT(b.half_length, 1.6f);
  EXPECT_LT(b.half_length, 3.0f);
  EXPECT_GT(b.half_width, 0.7f);
  EXPECT_LT(b.half_width, b.half_length);
  EXPECT_FLOAT_EQ(b.darkness, shadow_->darkness);
  // A display model on the garage's stand has none.
  car_->GetComponent<CarController>()->garageMode = true;
  Step(1);
  EXPECT_TRUE(field_->blobs().empty());
}

TEST_F(VehicleShadowTest, PalesOffTheGroundAndGoesHighUp) {
  ASSERT_EQ(field_->blobs().size(), 1u);
  const ShadowBlob ground = field_->blobs()[0];
  Rigidbody* body = car_->GetComponent<Rigidbody>();
  body->MovePosition(body->position() + Vector3{0, 1.5f, 0});
  body->set_velocity({0, 0, 0});
  Step(1);
  ASSERT_EQ(field_->blobs().size(), 1u);
  const ShadowBlob& up = field_->blobs()[0];
  EXPECT_NEAR(up.centre.y, 0, 0.05f) << "still on the last ground touched";
  EXPECT_LT(up.darkness, ground.darkness * 0.8f);
  EXPECT_GT(up.half_length, ground.half_length);
  body->MovePosition(body->position() + Vector3{0, 20, 0});
  Step(1);
  EXPECT_TRUE(field_->blobs().empty());
}

}  // namespace
}  // namespace rl::testing
