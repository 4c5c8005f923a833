// Every scene a message can come up in carries the notice.

#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "garage/game_db_fixture.h"
#include "garage/native_message.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/localization.h"

namespace rl::testing {
namespace {

class NativeMessageScenesTest : public GameDBFixture {
 protected:
  // Restart comes last so that the engine the test uses is made with the content folder set just
  // above it.
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;
    Restart();
  }
};

TEST_F(NativeMessageScenesTest, EverySceneShowsAndFadesItsNotices) {
  for (const char* scene : {"Main", "Tuning", "T1_01", "T1_250", "Terrain_Real_Racecourse",
                            "FreeDrive_1", "DriveTest"}) {
    SCOPED_TRACE(scene);
    // A restart for each scene keeps the previous scene's message object from being the one that
    // instance finds.
    Restart();
    ASSERT_TRUE(engine_->scenes().LoadNow(scene));
    engine_->RunFrames(3, 0.02f);
    NativeMessage* message = NativeMessage::instance.get();
    ASSERT_NE(message, nullptr);
    // The notices follow each other two frames apart, so the second and third arrive while the
    // panel is still up from the one before.
    for (const char* key : {"NOT_MONEY", "SETTING_SAVED", "Login Error"}) {
      message->ShowMessage(Localization::Get(key));
      engine_->RunFrames(2, 0.02f);
      ASSERT_TRUE(message->messagePanel->activeInHierarchy()) << key;
      EXPECT_EQ(message->msgLB->text, Localization::Get(key));
      EXPECT_TRUE(message->msgLB->isVisible()) << key;
    }
    // 200 frames of 0.02 s give the last notice 4 s to fade.
    engine_->RunFrames(200, 0.02f);  // the fade ends and puts the panel away
    EXPECT_FALSE(message->messagePanel->activeInHierarchy());
  }
}

}  // namespace
}  // namespace rl::testing
