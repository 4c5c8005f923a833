#pragma once
// Cameras: perspective or orthographic, a culling mask of layers, and a render type. A base
// camera draws first and then each overlay camera of its stack on top (the UI camera stacked
// on every driving rig's camera).

#include <vector>

#include "core/matrix4x4.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraRenderType { kBase = 0, kOverlay = 1 };
enum class CameraClearFlags { kSkybox = 0, kSolidColor = 1, kDepth = 2, kNothing = 3 };

class Camera : public Component {
 public:
  RL_COMPONENT(Camera)
  static void Reflect(TypeBuilder<Camera>& t);

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in world units
  uint32_t cullingMask = 0xffffffffu;
  float depth = 0;  // base cameras draw in increasing depth
  CameraRenderType renderType = CameraRenderType::kBase;
  CameraClearFlags clearFlags = CameraClearFlags::kSkybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  Vector4 rect{0, 0, 1, 1};                 // normalised viewport x, y, width, height
  std::vector<Handle<Camera>> cameraStack;  // overlays drawn after this base camera

  // The first enabled camera tagged "MainCamera".
  static Camera* main();
  static std::vector<Camera*> allCameras();
  // The first enabled camera whose culling mask holds the layer, highest depth first.
  static Camera* FindCameraForLayer(int layer);

  float pixelWidth() const;
  float pixelHeight() const;
  float aspect() const;
  Matrix4x4 projectionMatrix() const;
  Matrix4x4 worldToCameraMatrix() const;

  // Screen points are pixels from the bottom-left; z is the distance from the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Ray ScreenPointToRay(const Vector2& screen) const;
  bool SeesLayer(int layer) const { return (cullingMask >> layer) & 1u; }
};

// The window or the headless target's size in pixels.
class Screen {
 public:
  static int width();
  static int height();
  static void SetResolution(int width, int height);
};

}  // namespace rl
