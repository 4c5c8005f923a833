/*
 * Builds small scenes in an offscreen window, draws them and checks the colours of the resulting
 * pixels. Most checks name a world point and look it up through the camera, while a few read fixed
 * pixels so that a mirrored or upside-down picture is noticed too. Lighting, fog, sky, culling,
 * batching, terrain, quality tiers and screenshots are each covered this way. Changes to the
 * scene, camera or settings show only after another Draw, so readings for comparison are taken
 * before the change and after the next Draw. Tolerances are in steps of 0 to 255 per colour
 * channel.
 */
#include "platform/backend/sdl/render_system.h"

#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "core/log.h"
#include "offscreen_fixture.h"
#include "platform/engine/application.h"
#include "platform/engine/layers.h"
#include "platform/engine/quality_tiers.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"

namespace rl::testing {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// Adds the one scene that both the shadow test and the quality tier test need, so that they sample
// the same spots.
class RenderTest : public OffscreenFixture {
 protected:
  // A lit crate on a white plane under a high sun from the left, seen from the front and above.
  Camera* SunlitCrate() {
    // With the sun at 45 degrees, a point at height h casts its shadow h units to the right. The
    // crate spans x from -0.5 to 0.5 and y from 0.5 to 1.5, so its shadow covers the ground from x
    // = 0 to x = 2. The tests sample x = 1.6, inside that strip but clear of the crate.
    renderer().settings().toward_sun = Vector3{-1, 1, 0}.normalized();  // high, from the left
    Camera* cam = MakeCamera({0, 6, -10});
    cam->transform().LookAt({0, 0, 0});
    MeshRenderer* ground = MakeBox("ground", {0, 0, 0}, Color::White(), false);
    ground->primitive = PrimitiveMesh::kPlane;
    ground->transform().set_localScale({40, 1, 40});
    MakeBox("crate", {0, 1, 0}, Color::White(), false);
    return cam;
  }
};

TEST_F(RenderTest, KnownObjectsLandWhereTheCameraProjectsThem) {
  const Camera* cam = MakeCamera();
  MakeBox("left", {-2, 0, 8}, Color::Red());
  MakeBox("right", {2, 0, 8}, Color::Green());
  MakeBox("up", {0, 1.5f, 8}, Color::Blue());
  MakeBox("behind", {0, 0, -8}, Color::White());  // behind the camera: never drawn
  Draw();
  // The boxes are one unit deep, so z = 7.5 is the front face of a box centred at z = 8. Sampling
  // the face rather than the centre keeps the projected point on the surface that is really seen.
  EXPECT_TRUE(AtWorld(*cam, {-2, 0, 7.5f}).Near(kRed, 2)) << AtWorld(*cam, {-2, 0, 7.5f});
  EXPECT_TRUE(AtWorld(*cam, {2, 0, 7.5f}).Near(kGreen, 2)) << AtWorld(*cam, {2, 0, 7.5f});
  EXPECT_TRUE(AtWorld(*cam, {0, 1.5f, 7.5f}).Near(kBlue, 2)) << AtWorld(*cam, {0, 1.5f, 7.5f});
  // Between them and below: the background.
  EXPECT_TRUE(AtWorld(*cam, {0, 0, 8}).Near(kBlack, 2)) << AtWorld(*cam, {0, 0, 8});
  EXPECT_TRUE(AtWorld(*cam, {0, -1.5f, 8}).Near(kBlack, 2));
  // Red is on the left of the picture and blue in its upper half.
  EXPECT_TRUE(At(kWidth / 2 - 40, kHeight / 2).Near(kRed, 2)) << At(kWidth / 2 - 40, kHeight / 2);
  // These two fixed pixels do not depend on the camera's projection. If drawing and projection
  // were flipped in the same way, the lookups by world point would still agree and only these
  // would fail.
  EXPECT_TRUE(At(kWidth / 2, kHeight / 2 - 30).Near(kBlue, 2)) << At(kWidth / 2, kHeight / 2 - 30);
}

// A negative scale on one axis reverses the winding of a mesh's triangles. Unless the renderer
// allows for that, back-face culling removes the near side of a mirrored shape, so each kind is
// drawn with x scales of 1 and -1.
TEST_F(RenderTest, EveryPrimitiveShowsItsOutsideEvenWhenMirrored) {
  const Camera* cam = MakeCamera({0, 0, -6});
  // The plane is left out because it faces up and this camera, level with it, would see it
  // edge-on. It gets its own check below.
  const PrimitiveMesh kinds[] = {PrimitiveMesh::kBox, PrimitiveMesh::kSphere,
                                 PrimitiveMesh::kCylinder, PrimitiveMesh::kCapsule,
                                 PrimitiveMesh::kQuad};
  for (PrimitiveMesh kind : kinds) {
    for (const float sx : {1.0f, -1.0f}) {
      // On the first pass no shape exists yet, so Destroy has to accept what Find returns for an
      // unknown name.
      engine_->Destroy(engine_->Find("shape"));
      Draw();
      MeshRenderer* r = MakeBox("shape", {0, 0, 0}, Color::Red());
      r->primitive = kind;
      r->transform().set_localScale({sx, 1, 1});
      Draw();
      EXPECT_TRUE(AtWorld(*cam, {0, 0, 0}).Near(kRed, 2))
          << "primitive " << static_cast<int>(kind) << " scale x " << sx << ": "
          << AtWorld(*cam, {0, 0, 0});
    }
  }
  // The plane faces up: seen from above it shows, from below it is culled.
  engine_->Destroy(engine_->Find("shape"));
  MeshRenderer* plane = MakeBox("plane", {0, -1, 0}, Color::Green());
  plane->primitive = PrimitiveMesh::kPlane;
  plane->transform().set_localScale({4, 1, 4});
  // The same plane is seen first from 4 units above it, then from 3 units below, with the camera
  // turned back to its centre each time. Moving the camera alone would leave it looking past the
  // plane.
  cam->transform().set_position({0, 3, -4});
  cam->transform().LookAt({0, -1, 0});
  Draw();
  EXPECT_TRUE(AtWorld(*cam, {0, -1, 0}).Near(kGreen, 2));
  cam->transform().set_position({0, -4, -4});
  cam->transform().LookAt({0, -1, 0});
  Draw();
  // Black is the background, so it shows that the underside was culled and not merely drawn unlit
  // or dark.
  EXPECT_TRUE(AtWorld(*cam, {0, -1, 0}).Near(kBlack, 2));
}

TEST_F(RenderTest, TheCullingMaskAndTheViewportRectLimitWhatACameraDraws) {
  Camera* cam = MakeCamera();
  MeshRenderer* hidden = MakeBox("hidden", {-2, 0, 8}, Color::Red());
  hidden->gameObject()->set_layer(LayerMask::NameToLayer("Player"));
  MakeBox("shown", {2, 0, 8}, Color::Green());
  // The mask holds one bit per layer. Clearing the Player bit hides that layer and leaves all the
  // others visible.
  cam->cullingMask = ~(1u << LayerMask::NameToLayer("Player"));
  Draw();
  EXPECT_TRUE(AtWorld(*cam, {-2, 0, 7.5f}).Near(kBlack, 2));
  EXPECT_TRUE(AtWorld(*cam, {2, 0, 7.5f}).Near(kGreen, 2));

  // Left half only: the right half of the picture stays as cleared (black).
  cam->cullingMask = LayerMask::kEverything;
  cam->rect = {0, 0, 0.5f, 1};
  // The clear colour becomes blue so that the area the camera clears can be told from the black
  // outside its rect.
  cam->backgroundColor = {0, 0, 1, 1};
  Draw();
  EXPECT_TRUE(At(10, kHeight / 2).Near(kBlue, 2));
  EXPECT_TRUE(At(kWidth - 10, kHeight / 2).Near(kBlack, 2));
}

TEST_F(RenderTest, TheSkyIsBrightAtTheHorizonAndDeeperBlueOverhead) {
  Camera* cam = MakeCamera();
  cam->clearFlags = CameraClearFlags::kSkybox;
  cam->transform().set_eulerAngles({-20, 0, 0});  // look up a little
  Draw();
  // Row 0 is the top of the picture. The horizon point lies at the camera's own height, so it
  // stays on the horizon however far the camera is pitched.
  const Rgb top = At(kWidth / 2, 0), horizon = AtWorld(*cam, {0, 0, 100});
  // A deep blue has far more blue than red. The horizon is paler, which shows as a larger sum of
  // red and green.
  EXPECT_GT(top.b, top.r + 60) << top;
  EXPECT_GT(horizon.r + horizon.g, top.r + top.g) << horizon << " vs " << top;
}

TEST_F(RenderTest, CloudsWhitenTheSkyByTheirCoverAndLeaveTheHorizonBandClear) {
  Camera* cam = MakeCamera();
  cam->clearFlags = CameraClearFlags::kSkybox;
  cam->transform().set_eulerAngles({-30, 0, 0});
  // Adds up red over every fourth pixel of every fourth row in the upper half. The sum has no
  // meaning by itself and is only compared between frames taken with the same view.
  const auto whiteness = [&] {
    long sum = 0;  // how far the upper half is from pure sky blue: red rises in clouds
    for (int y = 0; y < kHeight / 2; y += 4)
      for (int x = 0; x < kWidth; x += 4) sum += At(x, y).r;
    return sum;
  };
  Draw();
  const long clear = whiteness();
  renderer().settings().cloud_cover = 0.5f;
  Draw();
  const long half = whiteness();
  renderer().settings().cloud_cover = 1.0f;
  Draw();
  const long overcast = whiteness();
  EXPECT_LT(clear, half) << clear << " vs " << half;
  EXPECT_LT(half, overcast) << half << " vs " << overcast;
  // Full cover must add more than a quarter to the clear sky's red, so that a barely visible layer
  // does not pass the ordering checks alone.
  EXPECT_LT(clear * 1.25, overcast) << clear << " vs " << overcast;
  // Down at the horizon the layer has faded out: the same colour as without clouds.
  cam->transform().set_eulerAngles({0, 0, 0});
  Draw();
  // Read while the cover is still 1, then compared with a cloudless frame. The point is 1 unit up
  // at a distance of 100, a little over half a degree above the horizon.
  const Rgb band = AtWorld(*cam, {0, 1, 100});
  renderer().settings().cloud_cover = 0;
  Draw();
  EXPECT_TRUE(AtWorld(*cam, {0, 1, 100}).Near(band, 2)) << band;
}

TEST_F(RenderTest, TheSunLightsFacesTowardItAndShadowsTheGroundBehindABox) {
  const Camera* cam = SunlitCrate();
  Draw();
  const Rgb top = AtWorld(*cam, {0, 1.5f, 0});     // faces up, 45 degrees to the sun
  const Rgb front = AtWorld(*cam, {0, 1, -0.5f});  // edge-on to the sun
  // The top gets about 0.71 of the direct sunlight and the front none, so the gap between them is
  // the sun's own share of the light.
  EXPECT_GT(top.r, front.r + 30) << top << " vs " << front;
  // The crate's shadow falls to the right; the same spot mirrored to the left is in the sun.
  const Rgb shadow = AtWorld(*cam, {1.6f, 0, 0});
  // Both spots are equally far from the camera, which stands at x = 0, so distance cannot account
  // for a difference between them.
  const Rgb open = AtWorld(*cam, {-1.6f, 0, 0});
  EXPECT_LT(shadow.r + 40, open.r) << shadow << " vs " << open;

  // The control case: with shadows off the two spots must match, which proves that the earlier
  // difference came from the shadow and not from the angle of view.
  renderer().settings().shadows = false;
  Draw();
  EXPECT_TRUE(AtWorld(*cam, {1.6f, 0, 0}).Near(AtWorld(*cam, {-1.6f, 0, 0}), 6));
}

TEST_F(RenderTest, SmoothMaterialsCatchTheSunAndMetalDarkensItsDiffuse) {
  // The sun behind the camera: the boxes' faces toward it mirror it straight back.
  renderer().settings().toward_sun = Vector3{0, 0.2f, -1}.normalized();
  // Fog would tint the faces and blur the differences between the materials.
  renderer().settings().fog_density = 0;
  const Camera* cam = MakeCamera();
  const Color grey{0.4f, 0.4f, 0.4f, 1};
  MakeBox("matte", {-2, 0, 8}, grey, false);
  // The three boxes share colour, size and facing, and differ in one material property at a time.
  // Any gap in brightness therefore comes from that property.
  MakeBox("smooth", {0, 0, 8}, grey, false)->material().SetFloat("_Smoothness", 1);
  MakeBox("metal", {2, 0, 8}, grey, false)->material().SetFloat("_Metallic", 1);
  Draw();
  const Rgb matte = AtWorld(*cam, {-2, 0, 7.5f});
  const Rgb smooth = AtWorld(*cam, {0, 0, 7.5f});
  const Rgb metal = AtWorld(*cam, {2, 0, 7.5f});
  // Smoothness adds a highlight on top of the diffuse light, so that box is brighter. A full metal
  // loses its diffuse part and comes out darker than the matte one.
  EXPECT_GT(smooth.r, matte.r + 20) << smooth << " vs " << matte;
  EXPECT_LT(metal.r + 20, matte.r) << metal << " vs " << matte;
}

// The fog is blue and the boxes are white, so the red channel measures how much of a box still
// shows through.
TEST_F(RenderTest, FogThickensWithDistanceAndClosesAtTheFarPlane) {
  renderer().settings().fog_density = 0.002f;
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1, 1});  // fog takes the clear colour: blue
  cam->farClipPlane = 1000;
  MakeBox("near", {-1, 0, 5}, Color::White());
  MakeBox("far", {0, 0, 300}, Color::White())->transform().set_localScale({60, 60, 1});
  // The far box would hide the middle of this one. It is 30 units to a side at about 300 away,
  // which covers some 99 units to a side at 989, so the sample at x = 200 passes beside it.
  MakeBox("edge", {0, 0, 990}, Color::White())->transform().set_localScale({900, 60, 1});
  Draw();
  const Rgb near = AtWorld(*cam, {-1, 0, 4.5f});
  const Rgb far = AtWorld(*cam, {0, 0, 299});
  const Rgb edge = AtWorld(*cam, {200, 0, 989});
  EXPECT_GT(near.r, 240) << near;
  // exp(-300 * 0.002) is about 0.549, so roughly 140 of the white box's 255 red is expected, give
  // or take 12.
  EXPECT_NEAR(far.r, 255 * std::exp(-300 * 0.002f), 12) << far;
  EXPECT_GT(far.b, far.r + 60) << far;
  // Exponential fog alone would leave 255 * exp(-1.978), about 35, of red here. Staying under 8
  // takes an extra fade that is complete by the far plane, so that objects do not pop as they
  // cross it.
  EXPECT_LT(edge.r, 8) << "nothing shows through at the far plane: " << edge;
}

TEST_F(RenderTest, MeasuredFramesStepTheQualityDownOnlyWhenTheyMissTheBudget) {
  MakeCamera();
  MakeBox("crate", {0, 0, 5}, Color::White(), false);
  renderer().settings().measure_quality = true;
  // The engine owns the system, and the raw pointer is kept only to question it. With no tier
  // given, the tier is left to measurement.
  auto* quality = engine_->AddSystem(std::make_unique<QualityTiers>(std::nullopt, std::nullopt));
  Application::set_targetFrameRate(1);  // a second per frame: always fits
  Draw(61);
  EXPECT_EQ(quality->tier(), QualityTier::kHigh);
  EXPECT_TRUE(quality->settled());
  // Capturing starts before the second run, so that the message about the change of tier falls
  // inside it.
  ScopedLogCapture log;
  // The first run has settled on a tier. Forcing nothing opens the choice again, so the second run
  // is measured afresh.
  quality->Force(std::nullopt);
  Application::set_targetFrameRate(1000000);  // a microsecond: never fits
  Draw(61);
  // Even a hopeless budget moves the tier by one step within these 61 frames, not straight to the
  // lowest.
  EXPECT_EQ(quality->tier(), QualityTier::kMedium);
  EXPECT_TRUE(log.sink().Contains("Renderer: quality medium")) << "said in the log";
  // The target rate is set on Application and not on this test's engine, so the extreme value is
  // not left behind.
  Application::set_targetFrameRate(60);
}

TEST_F(RenderTest, TheQualityTierScalesTheFrameAndTakesTheShadows) {
  const Camera* cam = SunlitCrate();
  auto* quality =
      engine_->AddSystem(std::make_unique<QualityTiers>(QualityTier::kHigh, std::nullopt));
  Draw();
  // High keeps both the full size and the shadows. It is the baseline for the two lower tiers.
  EXPECT_EQ(renderer().width(), kWidth);
  EXPECT_LT(AtWorld(*cam, {1.6f, 0, 0}).r + 40, AtWorld(*cam, {-1.6f, 0, 0}).r) << "shadowed";
  quality->Force(QualityTier::kMedium);
  Draw();
  EXPECT_EQ(renderer().width(), kWidth);
  EXPECT_TRUE(AtWorld(*cam, {1.6f, 0, 0}).Near(AtWorld(*cam, {-1.6f, 0, 0}), 6)) << "no shadow";
  EXPECT_TRUE(renderer().settings().shadows) << "the tier, not the settings, took them";
  quality->Force(QualityTier::kLow);
  Draw();
  // The scene is drawn at half size and scaled up into a picture of the window's size, which
  // the UI is drawn on at full size.
  EXPECT_EQ(renderer().scene_width(), kWidth / 2);
  // Only the scene size is halved. width() and height() still describe the finished picture, so
  // the lookups by world point work unchanged at this tier.
  EXPECT_EQ(renderer().scene_height(), kHeight / 2);
  EXPECT_EQ(renderer().width(), kWidth);
  EXPECT_EQ(renderer().height(), kHeight);
  EXPECT_TRUE(AtWorld(*cam, {1.6f, 0, 0}).Near(AtWorld(*cam, {-1.6f, 0, 0}), 6)) << "no shadow";
}

TEST_F(RenderTest, TransparentMaterialsBlendOverWhatIsBehind) {
  const Camera* cam = MakeCamera();
  MakeBox("back", {0, 0, 10}, Color::Blue());
  MeshRenderer* glass = MakeBox("glass", {0, 0, 6}, {1, 0, 0, 0.5f});
  glass->transform().set_localScale({0.5f, 0.5f, 0.5f});
  Draw();
  const Rgb mix = AtWorld(*cam, {0, 0, 5.75f});
  // Half red over blue gives about 128 red and 127 blue. If the back faces of the glass were
  // blended as well, red would reach three quarters, about 191.
  EXPECT_NEAR(mix.r, 128, 6) << mix;
  EXPECT_NEAR(mix.b, 127, 6) << mix;
}

TEST_F(RenderTest, AMeshBuiltInCodeIsUploadedAgainWhenItsRevisionChanges) {
  const Camera* cam = MakeCamera();
  // The test keeps its own share of the mesh and later edits it in place, so the renderer goes on
  // seeing the same pointer.
  auto mesh = std::make_shared<MeshData>();
  // A triangle facing the camera (clockwise as seen from it).
  mesh->vertices = {{-3, -1, 8}, {-3, 1, 8}, {-1, 1, 8}};
  mesh->indices = {0, 1, 2};
  GameObject* o = engine_->CreateGameObject("tri");
  auto* r = o->AddComponent<MeshRenderer>();
  // No built-in shape, so that the mesh set on the next line is what gets drawn.
  r->primitive = PrimitiveMesh::kNone;
  r->mesh = mesh;
  r->material().shader = "unlit";
  Draw();
  // The mesh has no vertex colours yet and must then draw as plain white.
  EXPECT_TRUE(AtWorld(*cam, {-2.5f, 0.5f, 8}).Near({255, 255, 255}, 2));
  EXPECT_TRUE(AtWorld(*cam, {2.5f, 0.5f, 8}).Near(kBlack, 2));

  mesh->vertices = {{1, -1, 8}, {1, 1, 8}, {3, 1, 8}};
  mesh->colors = {Color::Green(), Color::Green(), Color::Green()};
  // The pointer is the same as before, so this number is what tells the renderer that its uploaded
  // copy is out of date. Code that edits a mesh must raise it after the change.
  mesh->revision += 1;
  Draw();
  EXPECT_TRUE(AtWorld(*cam, {-2.5f, 0.5f, 8}).Near(kBlack, 2));
  EXPECT_TRUE(AtWorld(*cam, {1.5f, 0.5f, 8}).Near(kGreen, 2));
}

TEST_F(RenderTest, StaticRenderersShareDrawCallsAndLeaveTheBatchWhenDisabled) {
  // All in one region of the map (batches are also split by region).
  const Vector3 centre{64, 0, 64};
  const Camera* cam = MakeCamera(centre + Vector3{0, 0, -20});
  std::vector<MeshRenderer*> boxes;
  for (int i = 0; i < 40; ++i) {
    // Lays the boxes out in 8 columns and 5 rows, 2 units apart, so there are gaps between them.
    // Box 20, for example, is in column 4 and row 2, at offset (1, 0).
    const Vector3 offset{static_cast<float>(i % 8) * 2 - 7, static_cast<float>(i / 8) * 2 - 4, 0};
    MeshRenderer* b = MakeBox("b" + std::to_string(i), centre + offset, Color::Red());
    b->isStatic = true;
    boxes.push_back(b);
  }
  MakeBox("odd one", centre + Vector3{9, 0, 0}, Color::Green())->isStatic = true;  // own batch
  Draw();
  EXPECT_EQ(renderer().stats().static_batches, 2);
  // Shadow passes are counted in draw_calls too and are taken off, which leaves one draw for the
  // red batch and one for the green box.
  EXPECT_EQ(renderer().stats().draw_calls - renderer().stats().shadow_draw_calls, 2);
  // Both positions are copied now, because box 0 is destroyed before its place is sampled again.
  const Vector3 first = boxes[0]->transform().position();
  const Vector3 middle = boxes[20]->transform().position();
  EXPECT_TRUE(AtWorld(*cam, first).Near(kRed, 2));
  EXPECT_TRUE(AtWorld(*cam, centre + Vector3{9, 0, 0}).Near(kGreen, 2));

  // Three ways out of a batch are tried at once: deactivating, repainting and destroying. Box 22
  // is untouched and shows that the rest of the batch still draws.
  boxes[20]->gameObject()->SetActive(false);
  boxes[21]->material().set_color(Color::Blue());  // repainted: drawn on its own, in blue
  engine_->Destroy(boxes[0]->gameObject());
  Draw();
  EXPECT_TRUE(AtWorld(*cam, first).Near(kBlack, 2));
  EXPECT_TRUE(AtWorld(*cam, middle).Near(kBlack, 2));
  EXPECT_TRUE(AtWorld(*cam, boxes[21]->transform().position()).Near(kBlue, 2));
  EXPECT_TRUE(AtWorld(*cam, boxes[22]->transform().position()).Near(kRed, 2));
}

TEST_F(RenderTest, StaticPiecesOfABodyAreOneDrawThatMovesWithIt) {
  // A gate leaf: a body with three fixed boards, and a loose static box away from it.
  const Camera* cam = MakeCamera({0, 0, -20});
  GameObject* leaf = engine_->CreateGameObject("leaf");
  leaf->transform().set_position({-3, 0, 0});
  auto* body = leaf->AddComponent<Rigidbody>();
  // Kinematic and without gravity, so that the leaf moves only when the test moves it.
  body->set_isKinematic(true);
  body->set_useGravity(false);
  for (int i = 0; i < 3; ++i) {
    MeshRenderer* board = MakeBox("board", {0, 0, 0}, Color::Red());
    board->transform().SetParent(&leaf->transform());
    // Set after SetParent so that it counts from the leaf. The boards end up at world x = -4.5, -3
    // and -1.5.
    board->transform().set_localPosition({static_cast<float>(i) * 1.5f - 1.5f, 0, 0});
    board->isStatic = true;
  }
  // Same colour and also static, so only its not belonging to the body keeps it out of the leaf's
  // batch.
  MakeBox("post", {5, 0, 0}, Color::Red())->isStatic = true;
  Draw();
  EXPECT_EQ(renderer().stats().static_batches, 2) << "the leaf's boards and the post apart";
  EXPECT_EQ(renderer().stats().draw_calls - renderer().stats().shadow_draw_calls, 2);
  EXPECT_TRUE(AtWorld(*cam, {-4.5f, 0, 0}).Near(kRed, 2));
  EXPECT_TRUE(AtWorld(*cam, {5, 0, 0}).Near(kRed, 2));

  // Swung a quarter turn about its middle board: the outer boards now stand before and
  // behind it, so the sides are empty; the post stays where it was.
  leaf->transform().set_rotation(Quaternion::Euler(0, 90, 0));
  // The leaf is raised as well, so that its old place must be empty and a batch left at the old
  // position would be noticed.
  leaf->transform().set_position({-3, 4, 0});
  Draw();
  EXPECT_TRUE(AtWorld(*cam, {-3, 4, 0}).Near(kRed, 2));
  EXPECT_TRUE(AtWorld(*cam, {-4.5f, 4, 0}).Near(kBlack, 2));
  EXPECT_TRUE(AtWorld(*cam, {-4.5f, 0, 0}).Near(kBlack, 2)) << "nothing left where it was";
  EXPECT_TRUE(AtWorld(*cam, {5, 0, 0}).Near(kRed, 2));
}

TEST_F(RenderTest, ATerrainColliderDrawsAsGround) {
  Camera* cam = MakeCamera({8, 10, -6});
  cam->transform().LookAt({8, 0, 8});
  GameObject* o = engine_->CreateGameObject("Terrain");
  auto* terrain = o->AddComponent<TerrainCollider>();
  terrain->set_resolutionX(17);
  terrain->set_resolutionZ(17);
  // One height per grid point, 17 * 17 in all, stored row by row along x.
  terrain->set_heights(std::vector<float>(17 * 17, 0.0f));
  Draw();
  const Rgb flat = AtWorld(*cam, {8, 0, 8});
  EXPECT_GT(flat.g, flat.b + 20) << "grass expected, got " << flat;
  EXPECT_FALSE(AtWorld(*cam, {8, 0, 30}).Near(flat, 30)) << "no ground past the grid's edge";

  // A steep ridge across the middle: changed samples show without any other call, and its
  // flanks are coloured as rock, not grass.
  const Vector3 ridge_flank{8, 2, 7.5f};
  // Taken on the flat terrain, through the point where the ridge's flank will be.
  const Rgb before = AtWorld(*cam, ridge_flank);
  std::vector<float> ridge = terrain->heights();
  // Row 8 is the middle one of 17, so indices 136 to 152 are raised. Its neighbours stay at 0,
  // which makes both flanks steep.
  for (int x = 0; x < 17; ++x) ridge[8 * 17 + static_cast<size_t>(x)] = 4;
  terrain->set_heights(std::move(ridge));
  Draw();
  const Rgb after = AtWorld(*cam, ridge_flank);
  EXPECT_FALSE(after.Near(before, 20)) << before << " then " << after;
  // Grass has much more green than blue and rock is closer to grey, so the gap between the
  // channels tells them apart even if the light differs.
  EXPECT_LT(after.g - after.b, flat.g - flat.b) << "less green on the cliff: " << after;
}

TEST_F(RenderTest, ScreenshotsAreStoredTopRowFirst) {
  const Camera* cam = MakeCamera();
  (void)cam;
  // Each box is 6 high and centred 3 from the middle, so the two meet at y = 0 and colour the
  // upper and lower halves.
  MakeBox("top", {0, 3, 5}, Color::Red())->transform().set_localScale({20, 6, 1});
  MakeBox("bottom", {0, -3, 5}, Color::Green())->transform().set_localScale({20, 6, 1});
  Draw();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("rl_shot_" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(renderer().SaveScreenshot(file.string(), &error)) << error;
  int w = 0, h = 0, n = 0;
  // Asking for 3 channels fixes the layout at 3 bytes a pixel, whatever the file holds. The pixel
  // lookup below relies on that.
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  const auto pixel = [&](int x, int y) {
    const stbi_uc* p = data + (y * w + x) * 3;
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_TRUE(pixel(kWidth / 2, 2).Near(kRed, 2)) << pixel(kWidth / 2, 2);
  // Row kHeight - 3 is as far from the bottom as row 2 is from the top.
  EXPECT_TRUE(pixel(kWidth / 2, kHeight - 3).Near(kGreen, 2)) << pixel(kWidth / 2, kHeight - 3);
  stbi_image_free(data);
  std::filesystem::remove(file);

  // A failed save must return false and name the path in the error, so that the player or the log
  // can tell which file it was.
  EXPECT_FALSE(renderer().SaveScreenshot("/nonexistent-dir/shot.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
}

TEST_F(RenderTest, WithoutACameraTheFrameIsBlack) {
  MakeBox("orphan", {0, 0, 5}, Color::Red());
  Draw();
  // A tolerance of 0, since no camera means nothing is shaded and the frame must be exactly black.
  EXPECT_TRUE(At(kWidth / 2, kHeight / 2).Near(kBlack, 0));
}

}  // namespace
}  // namespace rl::testing
