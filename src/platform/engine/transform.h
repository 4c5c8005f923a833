#pragma once
// Position, rotation and scale of a scene object, local to its parent. World values are kept in a
// cache that a change to this transform, or to any parent, marks stale for the whole subtree;
// the first read afterwards recomputes it from the parent's cache. Y is up, +Z forward, +X right.
//
// Watchers (the physics world's colliders, for the transforms their poses come from) hear of
// every edit of a transform's own local values or parent, so they need not compare poses each
// step to find the few that moved.

#include <array>
#include <string_view>
#include <vector>

#include "core/matrix4x4.h"
#include "core/quaternion.h"
#include "core/vector.h"

namespace rl {

class GameObject;
class Transform;

class TransformWatcher {
 public:
  // Local values or parent of a watched transform were set (maybe to what they were).
  virtual void TransformEdited() = 0;
  // A watched transform is being destroyed; it has already forgotten its watchers.
  virtual void TransformGone(const Transform& gone) = 0;

 protected:
  ~TransformWatcher() = default;
};

// A watcher's place in one transform's list of watchers. The watcher keeps one for each
// transform it watches, where it stays put while listed, so watching never allocates.
struct TransformWatch {
  TransformWatcher* watcher = nullptr;
  const Transform* on = nullptr;  // the transform whose list holds it, if any
  TransformWatch* prev = nullptr;
  TransformWatch* next = nullptr;
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return owner_; }

  const Vector3& localPosition() const { return local_position_; }
  void set_localPosition(const Vector3& p) {
    local_position_ = p;
    Edited();
  }
  const Quaternion& localRotation() const { return local_rotation_; }
  void set_localRotation(const Quaternion& q) {
    local_rotation_ = q.normalized();
    Edited();
  }
  const Vector3& localScale() const { return local_scale_; }
  void set_localScale(const Vector3& s) {
    local_scale_ = s;
    Edited();
  }
  Vector3 localEulerAngles() const { return local_rotation_.eulerAngles(); }
  void set_localEulerAngles(const Vector3& e) { set_localRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void set_position(const Vector3& p);
  Quaternion rotation() const { return world().rotation; }
  void set_rotation(const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(const Vector3& e) { set_rotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const { return world().scale; }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  Matrix4x4 localToWorldMatrix() const { return world().matrix; }
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const {
    return Quaternion::Inverse(rotation()) * d;
  }

  void Translate(const Vector3& delta_world) { set_position(position() + delta_world); }
  // Rotates by Euler angles in degrees about the object's own axes.
  void Rotate(const Vector3& euler_degrees);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void LookAt(const Vector3& world_point, const Vector3& up = Vector3::Up());

  Transform* parent() const;
  // Keeps the world pose by default, as a hand-placed object would.
  void SetParent(Transform* parent, bool world_position_stays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<GameObject*>& children() const { return children_; }
  // A path of child names separated by '/', relative to this transform.
  Transform* Find(std::string_view path) const;
  Transform* root();
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  // Edits of this transform's own local values and parent (not its ancestors') are told to its
  // watchers. Watching does not change the transform, so these work on a const one.
  // `watch` leaves any list it was on first; removing a watch this transform does not hold
  // does nothing.
  void AddWatcher(TransformWatch& watch, TransformWatcher* watcher) const;
  void RemoveWatcher(TransformWatch& watch) const;

 private:
  friend class GameObject;
  friend class Engine;

  struct WorldPose {
    Matrix4x4 matrix;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    bool unscaled = true;  // every scale from here to the root is exactly One
  };
  const WorldPose& world() const {
    if (world_stale_) RefreshWorld();
    return world_;
  }
  void RefreshWorld() const;
  // Stale here means stale in every descendant too, so the walk stops at a stale child.
  void MarkWorldStale();
  void Edited() {
    MarkWorldStale();
    for (const TransformWatch* w = watches_; w; w = w->next) w->watcher->TransformEdited();
  }

  GameObject* owner_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vector3 local_position_;
  Quaternion local_rotation_;
  Vector3 local_scale_ = Vector3::One();
  mutable WorldPose world_;
  mutable bool world_stale_ = true;
  mutable TransformWatch* watches_ = nullptr;  // the newest first
};

}  // namespace rl
