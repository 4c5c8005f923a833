/*
 * Keeps each object's parent links and turns local pose values into world ones and back. Only
 * local values are stored as the source: world setters convert their argument through the parent's
 * inverse, write the local field and call Edited(). World reads go through world(), which may
 * climb the parents to rebuild stale caches. SetParent has to work on both sides, taking the world
 * pose under the old parent and converting it under the new one.
 */
#include "platform/engine/transform.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {

Transform* Transform::parent() const {
  return parent_ ? &parent_->transform() : nullptr;
}

// Reading the parent through world() refreshes stale ancestors first, so a fresh transform never
// sits below a stale one. MarkWorldStale depends on this when it stops at a stale node.
void Transform::RefreshWorld() const {
  const Matrix4x4 local = Matrix4x4::TRS(local_position_, local_rotation_, local_scale_);
  const bool unscaled_here = local_scale_ == Vector3::One();
  if (parent_) {
    const WorldPose& up = parent_->transform().world();
    world_.matrix = up.matrix * local;
    world_.rotation = up.rotation * local_rotation_;
    // Multiplied axis by axis without regard to rotation: local (2, 1, 1) under (1, 3, 1) gives
    // (2, 3, 1). Any skew from a turned child under uneven scale exists only in the matrix.
    world_.scale = Vector3::Scale(local_scale_, up.scale);
    world_.unscaled = up.unscaled && unscaled_here;
  } else {
    world_.matrix = local;
    world_.rotation = local_rotation_;
    world_.scale = local_scale_;
    world_.unscaled = unscaled_here;
  }
  world_stale_ = false;
}

Transform::~Transform() {
  // Every watch leaves the list before any watcher hears, so a watcher may let go of the others.
  TransformWatch* w = watches_;
  watches_ = nullptr;
  while (w) {
    TransformWatch* next = w->next;
    w->on = nullptr;
    w->prev = w->next = nullptr;
    w->watcher->TransformGone(*this);
    w = next;
  }
}

void Transform::AddWatcher(TransformWatch& watch, TransformWatcher* watcher) const {
  if (watch.on) watch.on->RemoveWatcher(watch);
  watch.watcher = watcher;
  watch.on = this;
  watch.prev = nullptr;
  watch.next = watches_;
  if (watches_) watches_->prev = &watch;
  watches_ = &watch;
}

// A null prev marks the head of the list, so unlinking needs no search.
void Transform::RemoveWatcher(TransformWatch& watch) const {
  if (watch.on != this) return;
  (watch.prev ? watch.prev->next : watches_) = watch.next;
  if (watch.next) watch.next->prev = watch.prev;
  watch.on = nullptr;
  watch.prev = watch.next = nullptr;
}

void Transform::MarkWorldStale() {
  if (world_stale_) return;
  world_stale_ = true;
  for (GameObject* child : children_) child->transform().MarkWorldStale();
}

Vector3 Transform::position() const {
  const Matrix4x4& m = world().matrix;
  return {m.m(0, 3), m.m(1, 3), m.m(2, 3)};
}

void Transform::set_position(const Vector3& p) {
  local_position_ = parent_ ? parent_->transform().InverseTransformPoint(p) : p;
  Edited();
}

// World rotation is parent times local, so the parent's inverse goes on the left.
void Transform::set_rotation(const Quaternion& q) {
  local_rotation_ = parent_
                        ? (Quaternion::Inverse(parent_->transform().rotation()) * q).normalized()
                        : q.normalized();
  Edited();
}

// The order is free, since neither setter reads what the other writes, but watchers are told
// twice.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  set_position(p);
  set_rotation(q);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
  return world().matrix.MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  const WorldPose& w = world();
  // The common case, no scale anywhere above: undo the world rotation and position at once.
  if (w.unscaled) return Quaternion::Inverse(w.rotation) * (p - position());
  // Ancestors are undone from the root down, then this transform's position, rotation and scale.
  // With no rotation, position 10 and scale 2, world 14 becomes (14 - 10) / 2 = 2. An axis scaled
  // to zero yields 0.
  Vector3 local = parent_ ? parent_->transform().InverseTransformPoint(p) : p;
  Vector3 v = Quaternion::Inverse(local_rotation_) * (local - local_position_);
  auto safe = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
  return {safe(v.x, local_scale_.x), safe(v.y, local_scale_.y), safe(v.z, local_scale_.z)};
}

void Transform::Rotate(const Vector3& euler_degrees) {
  set_localRotation(local_rotation_ * Quaternion::Euler(euler_degrees));
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion q = Quaternion::AngleAxis(degrees, axis);
  // The offset from the pivot is turned, then the object itself: 180 degrees about Y through the
  // origin takes (1, 0, 0) to (-1, 0, 0).
  set_position(point + q * (position() - point));
  set_rotation(q * rotation());
}

void Transform::LookAt(const Vector3& world_point, const Vector3& up) {
  Vector3 dir = world_point - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
  if (dir.sqrMagnitude() < 1e-12f) return;
  set_rotation(Quaternion::LookRotation(dir, up));
}

void Transform::SetParent(Transform* new_parent, bool world_position_stays) {
  GameObject* target = new_parent ? new_parent->owner_ : nullptr;
  if (target == parent_) return;
  // Refuse cycles: an object cannot hang below its own descendant.
  for (GameObject* p = target; p; p = p->transform().parent_)
    if (p == owner_) return;
  // Read before relinking, because a stale cache refreshed afterwards would be computed from the
  // new parent.
  Vector3 pos = position();
  Quaternion rot = rotation();
  Vector3 scale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->transform().children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), owner_), siblings.end());
  }
  parent_ = target;
  if (parent_) parent_->transform().children_.push_back(owner_);
  if (Engine* engine = owner_->engine()) engine->OnHierarchyChanged();
  if (world_position_stays) {
    set_position(pos);
    set_rotation(rot);
    Vector3 ps = parent_ ? parent_->transform().lossyScale() : Vector3::One();
    // World scale 6 under a parent scale of 3 becomes local 2; under a zero scale the world value
    // is kept as the local one.
    auto safe = [](float a, float s) { return s != 0 ? a / s : a; };
    local_scale_ = {safe(scale.x, ps.x), safe(scale.y, ps.y), safe(scale.z, ps.z)};
  }
  // Needed even after the setters above, since local_scale_ was written directly, and it is the
  // only notice when the local values are kept.
  Edited();
  if (owner_->engine()) owner_->engine()->OnActiveChanged(owner_);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &children_[static_cast<size_t>(index)]->transform();
}

// An empty path returns this transform. Each step takes the first live child of that name and
// never backtracks: for "a/b" with two children "a", only the first is searched for "b".
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (GameObject* child : current->children_) {
      if (child->name() == part && !child->destroyed()) {
        next = &child->transform();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = &t->parent_->transform();
  return t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent()) {
    if (t == &other) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->transform().children_;
  auto it = std::find(siblings.begin(), siblings.end(), owner_);
  return static_cast<int>(it - siblings.begin());
}

}  // namespace rl
