// Physics components as content writes them: built from a template, copied, and refused when
// a field is wrong.

#include "platform/engine/scene_file.h"
#include "physics_fixture.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/sphere_collider.h"

namespace rl {
namespace {

// A two-wheeled cart with a hinge to a post, as a vehicle template would spell it.
Json CartTemplate(const std::string& curve_key = "extremumValue") {
  // The raw string is split in two so that curve_key becomes a key inside the left wheel's
  // friction curve, with the value 1.1. Object references are paths starting at the root's name,
  // and the hinge names Cart/Post before that child appears in the text. The hinge's anchor and
  // the post both sit at z = 1.5, so the joint starts without an offset.
  return Json::parse(R"({"objects": [{"name": "Cart", "position": [0, 0.5, 0], "components": [
      {"type": "Rigidbody", "mass": 300, "drag": 0.1},
      {"type": "HingeJoint", "connectedBody": "Cart/Post", "anchor": [0, 0, 1.5],
       "axis": [1, 0, 0]}],
    "children": [
      {"name": "COLL", "position": [0, 0.3, 0],
       "components": [{"type": "BoxCollider", "size": [1.4, 0.4, 2.4]}]},
      {"name": "Post", "position": [0, 0, 1.5],
       "components": [{"type": "Rigidbody", "isKinematic": true},
                      {"type": "SphereCollider", "radius": 0.05, "isTrigger": true}]},
      {"name": "L", "position": [-0.7, 0, -0.5], "components": [{"type": "WheelCollider",
       "radius": 0.3, "springLength": 0.25, "springMaxForce": 6000, "damper": 900,
       "visual": "Cart/L/Tyre", "forwardFriction": {"stiffness": 0.9, ")" +
                     curve_key + R"(": 1.1}}],
       "children": [{"name": "Tyre"}]},
      {"name": "R", "position": [0.7, 0, -0.5], "components": [{"type": "WheelCollider",
       "radius": 0.3, "springLength": 0.25, "springMaxForce": 6000, "damper": 900}]}]}]})");
}

class SceneFileTest : public PhysicsTest {
 protected:
  // The registry is global, so tests sharing a process register the same types again.
  void SetUp() override {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Rigidbody>();
    r.Register<BoxCollider>();
    r.Register<SphereCollider>();
    r.Register<WheelCollider>();
    r.Register<HingeJoint>();
    Ground();
  }
  // Builds the document without a parent and hands back its first root, or null with the reason in
  // error. The objects belong to the engine and outlive the local builder.
  GameObject* Build(const Json& doc, std::string* error) {
    SceneBuilder builder(engine, "test.json");
    std::vector<GameObject*> roots;
    return builder.Build(doc, nullptr, &roots, error) ? roots.front() : nullptr;
  }
};

TEST_F(SceneFileTest, BuiltAndCopiedCartsStandOnTheirWheels) {
  std::string error;
  GameObject* cart = Build(CartTemplate(), &error);
  ASSERT_NE(cart, nullptr) << error;
  GameObject* copy = engine.Instantiate(cart);
  ASSERT_NE(copy, nullptr);
  // Five metres sideways keeps the carts apart. The post is a child, so it moves along and still
  // meets the hinge's anchor.
  copy->transform().set_position({5, 0.5f, 0});
  Run(100);
  for (GameObject* c : {cart, copy}) {
    SCOPED_TRACE(c->name());
    auto* left = c->transform().Find("L")->gameObject()->GetComponent<WheelCollider>();
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->isGrounded());
    EXPECT_FLOAT_EQ(left->forwardFriction.stiffness, 0.9f);
    EXPECT_FLOAT_EQ(left->forwardFriction.extremumValue, 1.1f);
    // The template leaves this field out, so a partly written curve must keep the defaults for the
    // rest.
    EXPECT_FLOAT_EQ(left->forwardFriction.asymptoteValue, WheelFrictionCurve{}.asymptoteValue);
    // Mass times radius squared, with the mass left at its default: 20 * 0.09 = 1.8.
    EXPECT_FLOAT_EQ(left->inertia(), 20 * 0.3f * 0.3f);
    // The hinge holds the cart's nose on its kinematic post; the tail rests on the wheels.
    EXPECT_TRUE(
        c->transform().Find("R")->gameObject()->GetComponent<WheelCollider>()->isGrounded());
    auto* hinge = c->GetComponent<HingeJoint>();
    EXPECT_TRUE(hinge->isActive());
    // Looked up under c itself, so the copy's hinge must hold the copy's post.
    EXPECT_EQ(hinge->connectedBody().get(),
              c->transform().Find("Post")->gameObject()->GetComponent<Rigidbody>());
    // Allows a lean of about 18 degrees, since cos 18° is roughly 0.95.
    EXPECT_GT(c->transform().up().y, 0.95f);
    GameObject* tyre = left->visual.get();
    ASSERT_NE(tyre, nullptr);
    EXPECT_LT(Vector3::Distance(tyre->transform().position(), left->worldPosition()), 1e-4f);
  }
  // The copy's visual is its own tyre, not the original's.
  EXPECT_NE(copy->transform().Find("L")->gameObject()->GetComponent<WheelCollider>()->visual,
            cart->transform().Find("L/Tyre")->gameObject());
}

TEST_F(SceneFileTest, AWrongFrictionCurveIsRefusedByName) {
  std::string error;
  EXPECT_EQ(Build(CartTemplate("peak"), &error), nullptr);
  // The message has to name both the field and the unknown key inside it.
  EXPECT_NE(error.find("forwardFriction"), std::string::npos) << error;
  EXPECT_NE(error.find("peak"), std::string::npos) << error;
  // A refused document must leave no half-built cart in the engine.
  EXPECT_EQ(engine.Find("Cart"), nullptr);
}

}  // namespace
}  // namespace rl
