#include "app/demo_lifecycle.h"
#include "app/game_app.h"
#include "garage/database_spawner.h"
#include "garage/game_db.h"
#include "garage/gui_setting.h"
#include "garage/music_manager.h"
#include "levels/by_pass_obb.h"
#include "levels/scene_loader.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/engine_sound.h"
#include "platform/engine/camera.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/terrain_collider.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/tween_alpha.h"
#include "platform/ui/tween_position.h"
#include "platform/ui/ui_anchor.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_progress_bar.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_texture.h"

namespace rl {

void RegisterComponents() {
  TypeRegistry& r = TypeRegistry::Global();
  r.Register<Camera>();
  r.Register<MeshRenderer>();
  r.Register<DemoLifecycle>();
  // Physics: bodies, colliders, joints and wheels.
  r.Register<Rigidbody>();
  r.Register<BoxCollider>();
  r.Register<SphereCollider>();
  r.Register<CapsuleCollider>();
  r.Register<MeshCollider>();
  r.Register<TerrainCollider>();
  r.Register<WheelCollider>();
  r.Register<HingeJoint>();
  r.Register<GameDB>();
  r.Register<MusicManager>();
  r.Register<GUISetting>();
  r.Register<DatabaseSpawner>();
  r.Register<SceneLoader>();
  r.Register<ByPassOBB>();
  // Used by the start-up and main scenes.
  r.Register<AudioSource>();
  r.Register<UIRoot>();
  r.Register<UICamera>();
  r.Register<UIProgressBar>();
  // The rest of the UI toolkit and the engine sound.
  r.Register<UILabel>();
  r.Register<UISprite>();
  r.Register<UITexture>();
  r.Register<UISlider>();
  r.Register<UIPanel>();
  r.Register<UIButton>();
  r.Register<UIAnchor>();
  r.Register<TweenAlpha>();
  r.Register<TweenPosition>();
  r.Register<EngineSound>();
}

}  // namespace rl
