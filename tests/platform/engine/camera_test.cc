/*
 * Checks that the camera's mappings between world, screen, viewport and ray agree with one
 * another. The parameterised fixture places one offset, tilted camera in a 1280 x 720 engine and
 * runs the same tests on a perspective, an orthographic and a half-width camera. Separate tests
 * tie the orthographic size to world units and settle how Camera::main and FindCameraForLayer
 * choose a camera.
 */
#include "platform/engine/camera.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine.h"

namespace rl {
namespace {

// The tolerance bounds the distance between the two points, not the error on each axis.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_LT((actual - expected).magnitude(), tolerance)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

struct CameraCase {
  const char* what;
  bool orthographic;
  Vector4 rect;
};

class CameraTest : public ::testing::TestWithParam<CameraCase> {
 protected:
  CameraTest() {
    GameObject* object = engine.CreateGameObject("Main Camera");
    object->set_tag("MainCamera");
    object->transform().set_position({3, 4, -10});
    // Turned about all three axes, so a swapped axis or a wrong sign cannot cancel out.
    object->transform().set_rotation(Quaternion::Euler(15, 30, 5));
    camera = object->AddComponent<Camera>();
    camera->orthographic = GetParam().orthographic;
    camera->rect = GetParam().rect;
  }
  // The rect holds x, y, width and height as fractions of the screen. For {0.5, 0, 0.5, 1} the
  // centre is (0.75 * 1280, 0.5 * 720) = (960, 360).
  Vector2 Centre() const {
    const Vector4& r = camera->rect;
    return {(r.x + r.z / 2) * 1280, (r.y + r.w / 2) * 720};
  }
  Engine engine;  // 1280 x 720
  Camera* camera = nullptr;
};

TEST_P(CameraTest, ScreenAndWorldPointsRoundTrip) {
  for (const Vector3 screen :
       {Vector3{640, 360, 5}, Vector3{0, 0, 0.5f}, Vector3{1280, 720, 50}, Vector3{100, 600, 12}}) {
    const Vector3 world = camera->ScreenToWorldPoint(screen);
    // The z of a screen point is its depth in front of the camera, and the tolerance grows with
    // it: 0.003 at depth 0.5, about 0.1 at depth 50.
    ExpectNear(camera->WorldToScreenPoint(world), screen, 2e-3f * (1 + screen.z));
  }
  const Vector3 world{-2, 1, 8};
  ExpectNear(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(world)), world, 1e-3f);
}

TEST_P(CameraTest, TheRayThroughTheCentreIsTheCameraForward) {
  const Ray ray = camera->ScreenPointToRay(Centre());
  ExpectNear(ray.direction, camera->transform().forward(), 1e-5f);
  // Rays start on the near plane, not at the camera's position.
  ExpectNear(ray.origin,
             camera->transform().position() + camera->transform().forward() * camera->nearClipPlane,
             1e-4f);
}

TEST_P(CameraTest, ARayPassesThroughTheWorldPointsOfItsScreenPoint) {
  const Vector2 screen{200, 500};
  const Ray ray = camera->ScreenPointToRay(screen);
  EXPECT_NEAR(ray.direction.magnitude(), 1, 1e-5);
  const Vector3 far_point = camera->ScreenToWorldPoint({screen.x, screen.y, 40});
  // Depth 40 is measured along the camera's forward, not along a slanted ray, so the distance to
  // travel comes from projecting onto the ray's unit direction.
  const float along = Vector3::Dot(far_point - ray.origin, ray.direction);
  ExpectNear(ray.GetPoint(along), far_point, 1e-3f);
}

TEST_P(CameraTest, TheProjectionMatrixAgreesWithTheViewportMapping) {
  // The renderer draws with these matrices; picking uses the mapping. They must match.
  const Matrix4x4 clip = camera->projectionMatrix() * camera->worldToCameraMatrix();
  for (const Vector3 world : {Vector3{0, 0, 0}, Vector3{5, 2, 3}, Vector3{-1, 6, 20}}) {
    const Vector3 viewport = camera->WorldToViewportPoint(world);
    const Vector3 ndc = clip.MultiplyPoint(world);
    // Viewport coordinates run from 0 to 1 and clip coordinates from -1 to 1, so 0.75 in one is
    // 0.5 in the other.
    EXPECT_NEAR(ndc.x, viewport.x * 2 - 1, 1e-4);
    EXPECT_NEAR(ndc.y, viewport.y * 2 - 1, 1e-4);
    EXPECT_GT(viewport.z, 0);  // in front of the camera
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraTest,
                         ::testing::Values(CameraCase{"Perspective", false, {0, 0, 1, 1}},
                                           CameraCase{"Orthographic", true, {0, 0, 1, 1}},
                                           CameraCase{
                                               "RightHalfViewport", false, {0.5f, 0, 0.5f, 1}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(CameraOrthographic, MapsTheScreenEdgesToTheOrthographicSize) {
  Engine engine;
  Camera* camera = engine.CreateGameObject("ui")->AddComponent<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 5;
  ExpectNear(camera->ScreenToWorldPoint({640, 720, 1}), {0, 5, 1}, 1e-4f);
  // The size is half the visible height; half the width is that times the aspect, 5 * 1280 / 720 =
  // 8.89 units.
  ExpectNear(camera->ScreenToWorldPoint({0, 360, 1}), {-5 * 1280 / 720.0f, 0, 1}, 1e-4f);
  for (const Vector2 p : {Vector2{0, 0}, Vector2{1280, 100}})
    ExpectNear(camera->ScreenPointToRay(p).direction, Vector3::Forward(), 1e-6f);
}

TEST(CameraLookup, MainIsTheEnabledCameraTaggedMainCamera) {
  Engine engine;
  Camera* other = engine.CreateGameObject("other")->AddComponent<Camera>();
  GameObject* main_object = engine.CreateGameObject("main");
  main_object->set_tag("MainCamera");
  Camera* main = main_object->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), main);
  main->set_enabled(false);
  // The other camera is still enabled but has no tag, so it is not taken as a substitute.
  EXPECT_EQ(Camera::main(), nullptr);
  other->cullingMask = 1u << 5;
  other->depth = 2;
  EXPECT_EQ(Camera::FindCameraForLayer(5), other);
  // The tagged camera is disabled by now and the other one's mask holds bit 5 alone, which leaves
  // layer 0 without a camera.
  EXPECT_EQ(Camera::FindCameraForLayer(0), nullptr);
}

}  // namespace
}  // namespace rl
