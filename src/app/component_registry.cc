/*
 * Enters the program's component classes, from engine and physics types to garage, level, online
 * and vehicle ones, in the single registry that TypeRegistry::Global() returns. One function does
 * all of it, with one template call per class and no branches, so two runs of the program cannot
 * end up with different lists. A class has to be declared by one of these includes before a call
 * can name it, so a new component needs both its header here and its own line below. No state is
 * kept here; the result lives entirely in the registry.
 */
#include "app/course_terrain.h"
#include "app/demo_lifecycle.h"
#include "app/game_app.h"
#include "app/horizon_terrain.h"
#include "cameras/auto_cam.h"
#include "cameras/cam_select_button.h"
#include "cameras/cam_selecter.h"
#include "cameras/camera_clearance.h"
#include "cameras/camera_race_follow.h"
#include "cameras/gyro_camera.h"
#include "cameras/my_follow_cam.h"
#include "cameras/pinch_zoom.h"
#include "garage/click_effect.h"
#include "garage/game_db.h"
#include "garage/garage.h"
#include "garage/garage_orbit.h"
#include "garage/gui_back_key.h"
#include "garage/gui_button.h"
#include "garage/gui_coin_label.h"
#include "garage/gui_controls.h"
#include "garage/gui_exit_system.h"
#include "garage/gui_frame_cap.h"
#include "garage/gui_page_switch.h"
#include "garage/gui_purchase_button.h"
#include "garage/gui_purchase_dialog.h"
#include "garage/gui_quality.h"
#include "garage/gui_setting.h"
#include "garage/music_manager.h"
#include "garage/native_message.h"
#include "garage/paid_mode_control.h"
#include "garage/tuning_paid_control.h"
#include "levels/bonus_load.h"
#include "levels/by_pass_obb.h"
#include "levels/course_pace.h"
#include "levels/dorse.h"
#include "levels/finish_dedect.h"
#include "levels/ground_patch.h"
#include "levels/gui_bonus_level.h"
#include "levels/gui_challenge_view.h"
#include "levels/gui_damage_total_view.h"
#include "levels/gui_finish_distance_view.h"
#include "levels/gui_level_button.h"
#include "levels/gui_level_grid.h"
#include "levels/gui_level_manager.h"
#include "levels/gui_level_no_view.h"
#include "levels/gui_panel_mission.h"
#include "levels/gui_time_view.h"
#include "levels/joint_connector.h"
#include "levels/joint_pin.h"
#include "levels/load_item.h"
#include "levels/mission_gui.h"
#include "levels/mission_kit.h"
#include "levels/mission_navigation.h"
#include "levels/prop_scatter.h"
#include "levels/race_checkpoint.h"
#include "levels/race_ghost.h"
#include "levels/racecourse_mode.h"
#include "levels/scene_button.h"
#include "levels/scene_loader.h"
#include "levels/start_dedect.h"
#include "levels/timer_unlock.h"
#include "levels/try_again_button.h"
#include "levels/water_zone.h"
#include "levels/world_bounds.h"
#include "levels/world_look.h"
#include "online/cloud_gui.h"
#include "online/cloud_popup.h"
#include "online/game_services_view.h"
#include "online/ganalytics.h"
#include "online/gui_mini_update_system.h"
#include "online/gui_rate_us.h"
#include "online/gui_rate_us_popup.h"
#include "online/gui_rate_us_togle_panel.h"
#include "online/gui_update_system.h"
#include "online/gui_usage_data.h"
#include "online/leaderboard_best_view.h"
#include "online/leaderboard_gui.h"
#include "online/switch_logout.h"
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
#include "platform/ui/menu_focus.h"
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
#include "util/back_detect.h"
#include "util/batching_utility.h"
#include "util/fps_read.h"
#include "util/gr_cam_rotate.h"
#include "util/gui_localize_combine.h"
#include "util/pin.h"
#include "util/platform_togle.h"
#include "util/screen_capture_system.h"
#include "util/switch_platform_function.h"
#include "util/tavsel_screen_shoot.h"
#include "vehicle/camera_shake.h"
#include "vehicle/car_color_palet.h"
#include "vehicle/car_components.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_damage.h"
#include "vehicle/car_sound_system.h"
#include "vehicle/center_differential.h"
#include "vehicle/differential.h"
#include "vehicle/direksiyon_v1.h"
#include "vehicle/gui_car_color_button.h"
#include "vehicle/gui_damage_view.h"
#include "vehicle/gui_speed_view.h"
#include "vehicle/gui_tuning.h"
#include "vehicle/land_space_car_loader.h"
#include "vehicle/level_car_loader.h"
#include "vehicle/mechanic_tuning.h"
#include "vehicle/radius_changer.h"
#include "vehicle/suspension_system.h"
#include "vehicle/vehicle_lights.h"
#include "vehicle/vehicle_recovery.h"
#include "vehicle/vehicle_shadow.h"
#include "vehicle/vehicle_sounds.h"
#include "vehicle/wheel_dust.h"

namespace rl {

// Takes no arguments and reads no options, so a headless run registers the same cameras, labels
// and buttons as a windowed one. Code that looks one of these types up in the registry can count
// on finding it only after this call. Each class is listed once; when adding one, search the whole
// list first, since the headings are only a rough guide to where a type stands.
void RegisterComponents() {
  // Bound by reference so that the calls below fill the shared registry. A local TypeRegistry
  // object would take the entries with it at the closing brace and leave the shared one as it was.
  TypeRegistry& r = TypeRegistry::Global();
  // The class is given only as a template argument, with no name string or factory beside it, so
  // whatever gets recorded has to come from the class itself. After a class is renamed there is no
  // separate text here to keep in step.
  r.Register<Camera>();
  r.Register<MeshRenderer>();
  r.Register<DemoLifecycle>();
  // Physics: bodies, colliders, joints and wheels.
  r.Register<Rigidbody>();
  r.Register<BoxCollider>();
  r.Register<SphereCollider>();
  r.Register<CapsuleCollider>();
  r.Register<MeshCollider>();
  // CourseTerrain relies on this type: its Rebuild looks for a TerrainCollider on its own object,
  // reads the grid resolution and cell size from it and hands back the finished heights. A 2 x 2
  // grid is the smallest accepted; with 1 x 2 samples, or no collider at all, Rebuild logs an
  // error and sets no heights.
  r.Register<TerrainCollider>();
  r.Register<WheelCollider>();
  r.Register<HingeJoint>();
  // The physics group ends with HingeJoint. From here to ClickEffect come shared game types and
  // menu pages, most of them declared under garage/.
  r.Register<GameDB>();
  r.Register<MusicManager>();
  r.Register<GUISetting>();
  r.Register<GUIControls>();
  // Has no header of its own name among the includes; its declaration arrives through one of the
  // others, so an include that looks unrelated to any line here may still be needed.
  r.Register<GUIBindingButton>();
  r.Register<GUIQuality>();
  r.Register<GUIFrameCap>();
  r.Register<NativeMessage>();
  r.Register<GUIExitSystem>();
  r.Register<GUIPageSwitch>();
  // Not the same type as UIButton further down: this one is declared under garage/, that one under
  // platform/ui/. Both need their line, as registering one does nothing for the other.
  r.Register<GUIButton>();
  r.Register<ClickEffect>();
  // The garage: the line-up on its stand, the orbit camera, coin purchases and the balance.
  r.Register<Garage>();
  // Class names here do not all start with a capital (garageOrbit, tryAgainButton, switchLogout,
  // myFollowCam). They must be spelled exactly as declared, because C++ identifiers are
  // case-sensitive.
  r.Register<garageOrbit>();
  r.Register<PinchZoom>();
  r.Register<GUIPurchaseDialog>();
  r.Register<GUIPurchaseButton>();
  r.Register<PaidModeControl>();
  r.Register<TuningPaidControl>();
  r.Register<GUICoinLabel>();
  r.Register<GUIBackKey>();
  r.Register<MenuFocus>();
  // The garage heading no longer applies from here: scene loading and unlocking types from levels/
  // come first, then the leaderboard, cloud and sign-out ones from online/.
  r.Register<SceneLoader>();
  r.Register<SceneButton>();
  r.Register<TimerUnlock>();
  r.Register<tryAgainButton>();
  r.Register<LeaderboardGUI>();
  r.Register<LeaderboardBestView>();
  r.Register<CloudGUI>();
  r.Register<CloudPopup>();
  r.Register<switchLogout>();
  r.Register<GameServicesView>();
  // Telemetry (with consent), update notices and rating prompts.
  r.Register<Ganalytics>();
  r.Register<GUIUsageData>();
  r.Register<GUIUpdateSystem>();
  r.Register<GUIMiniUpdateSystem>();
  r.Register<GUIRateUs>();
  r.Register<GUIRateUsPopup>();
  r.Register<GUIRateUsToglePanel>();
  // Declared under levels/, and not part of the telemetry and rating group it follows.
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
  // Driving: the vehicle, its touch controls, damage pop-ups and recovery, the start and finish
  // lines.
  r.Register<CarController>();
  r.Register<VehicleLights>();
  r.Register<VehicleShadow>();
  r.Register<WheelDust>();
  r.Register<CarDamage>();
  r.Register<direksiyon_v1>();
  r.Register<GUIDamageView>();
  r.Register<GUISpeedView>();
  r.Register<CameraShake>();
  r.Register<VehicleRecovery>();
  r.Register<StartDedect>();
  r.Register<FinishDedect>();
  r.Register<RaceCheckpoint>();
  r.Register<RaceGhost>();
  r.Register<WaterZone>();
  r.Register<CoursePace>();
  r.Register<GroundPatch>();
  // Challenge levels: the menu page's buttons and progress, the in-level flow and number.
  r.Register<GUILevelButton>();
  r.Register<GUILevelGrid>();
  r.Register<GUIChallengeView>();
  r.Register<GUILevelManager>();
  r.Register<RacecourseMode>();
  r.Register<WorldBounds>();
  r.Register<PropScatter>();
  r.Register<WorldLook>();
  r.Register<GUITimeView>();
  r.Register<GUIDamageTotalView>();
  r.Register<GUIFinishDistanceView>();
  r.Register<PlatformTogle>();
  r.Register<GUILevelNoView>();
  // Utilities: readouts, pictures, batching, the back key, platform and mission switches.
  r.Register<FpsRead>();
  r.Register<ScreenCaptureSystem>();
  r.Register<TavselScreenShoot>();
  r.Register<BatchingUtility>();
  r.Register<BackDetect>();
  r.Register<switchPlatformFunction>();
  // A different class from JointPin below; this one comes from util/pin.h, the other from
  // levels/joint_pin.h.
  r.Register<PIN>();
  r.Register<MissionKit>();
  r.Register<Dorse>();
  r.Register<LoadItem>();
  r.Register<JointPin>();
  r.Register<JointConnector>();
  r.Register<MissionGUI>();
  // The three GUIPanel_ types are separate classes, so each has its own call, though no include
  // carries any of their full names.
  r.Register<GUIPanel_MissionSuccess>();
  r.Register<GUIPanel_MissionError>();
  r.Register<GUIPanel_MissionResult>();
  r.Register<MissionNavigation>();
  r.Register<BonusLoad>();
  r.Register<GUIBonusLevel>();
  r.Register<GUILocalizeCombine>();
  r.Register<GRCamRotate>();
  // Driving cameras; vehicle paint, sound, rig visuals, tuning and spawning.
  r.Register<CamSelectButton>();
  r.Register<CamSelecter>();
  r.Register<CameraRaceFollow>();
  r.Register<CameraClearance>();
  r.Register<myFollowCam>();
  r.Register<AutoCam>();
  r.Register<gyroCamera>();
  r.Register<CarColorPalet>();
  r.Register<GUICarColorButton>();
  r.Register<CarSoundSystem>();
  r.Register<VehicleSounds>();
  r.Register<SuspensionSystem>();
  r.Register<Differential>();
  // Registered apart from Differential, since a Register call names exactly one type and covers no
  // related ones.
  r.Register<CenterDifferential>();
  r.Register<CarComponents>();
  r.Register<MechanicTuning>();
  r.Register<GUITuning>();
  r.Register<radiusChanger>();
  r.Register<LevelCarLoader>();
  r.Register<LandSpace_CarLoader>();
  // Works as a pair with the TerrainCollider on the same object. Rebuild places bumps from a
  // seeded random sequence, adds up valley, bank, ramp and bump heights for each grid sample, then
  // blends towards the rim height near the edges. The grid spans one cell fewer than its sample
  // count: 101 samples 2 apart reach 200 from the origin. With a rim 20 wide, a sample 10 from the
  // edge gets weight 0.5 * 0.5 * (3 - 1) = 0.5, halfway between its own height and the rim's.
  r.Register<CourseTerrain>();
  r.Register<HorizonTerrain>();
}

}  // namespace rl
