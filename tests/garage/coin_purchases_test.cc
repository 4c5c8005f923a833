// Buying with coins: the buy controls, the shared dialog, the balance label, and a purchase that
// reaches GAME.db whole even when the game is killed in the middle of it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/gui_coin_label.h"
#include "garage/gui_purchase_button.h"
#include "garage/gui_purchase_dialog.h"
#include "garage/native_message.h"
#include "garage/paid_mode_control.h"
#include "garage/tuning_paid_control.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"

namespace rl::testing {
namespace {

// The dialog, a notice and a coin label, as the garage scene carries them.
struct Menu {
  GUIPurchaseDialog* dialog = nullptr;
  UILabel* coins = nullptr;
  UILabel* notice = nullptr;

  explicit Menu(Engine& engine) {
    GameObject* window = engine.CreateGameObject("Window");
    window->SetActive(false);
    auto* price = engine.CreateGameObject("Price", &window->transform())->AddComponent<UILabel>();
    dialog = engine.CreateGameObject("Dialog")->AddComponent<GUIPurchaseDialog>();
    dialog->dialogWindow = window;
    dialog->priceLB = price;
    GameObject* coin_object = engine.CreateGameObject("Coins");
    coins = coin_object->AddComponent<UILabel>();
    coin_object->AddComponent<GUICoinLabel>();
    GameObject* panel = engine.CreateGameObject("Notice");
    notice = engine.CreateGameObject("Text", &panel->transform())->AddComponent<UILabel>();
    auto* message = engine.CreateGameObject("NativeMessage")->AddComponent<NativeMessage>();
    message->messagePanel = panel;
    message->msgLB = notice;
  }
  UILabel* priceLabel() const { return dialog->priceLB.get(); }
};

class CoinPurchasesTest : public GameDBFixture {
 protected:
  GameDB* db() { return GameDB::instance.get(); }
  GUIPurchaseButton* CarButton(const std::string& name, int price) {
    auto* button = engine_->CreateGameObject("Buy")->AddComponent<GUIPurchaseButton>();
    button->priceLB = engine_->CreateGameObject("BuyPrice")->AddComponent<UILabel>();
    button->SetActiveCar(name, price);
    return button;
  }
};

TEST_F(CoinPurchasesTest, AVehicleBoughtWithTheWholeBalanceLeavesNothingToShow) {
  StartDB()->_SetCoin(30000);
  Menu menu(*engine_);
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(menu.coins->text, "30,000");
  GUIPurchaseButton* buy = CarButton("Rock_Crawler", 30000);
  EXPECT_EQ(buy->priceLB->text, "30,000");

  buy->ClickDelay();  // a balance equal to the price is enough
  ASSERT_TRUE(menu.dialog->isOpen());
  EXPECT_EQ(menu.priceLabel()->text, "30,000");
  menu.dialog->ClickConfirm();
  EXPECT_FALSE(menu.dialog->isOpen());
  EXPECT_TRUE(db()->_isPurchaseCar("Rock_Crawler"));
  EXPECT_EQ(db()->_GetCoin(), 0);
  EXPECT_EQ(menu.coins->text, "");  // nothing at all for 0
  EXPECT_EQ(RawDb(File()).One("SELECT coin FROM system_coin"), "0");
}

TEST_F(CoinPurchasesTest, TooFewCoinsOpenNoDialogAndOnlyTheAskingControlHearsTheAnswer) {
  StartDB()->_SetCoin(10000);
  Menu menu(*engine_);
  GUIPurchaseButton* dear = CarButton("Rally_Raid", 10001);
  dear->ClickDelay();
  EXPECT_FALSE(menu.dialog->isOpen());

  // A paid scene says why; nothing is bought.
  auto* scene = engine_->CreateGameObject("Entry")->AddComponent<PaidModeControl>();
  scene->scene_name = "LandSpace_03";
  scene->price = 30000;
  scene->ClickBuyNow();
  EXPECT_FALSE(menu.dialog->isOpen());
  EXPECT_EQ(menu.notice->text, Localization::Get("NOT_MONEY"));

  // Cancel one request, then confirm another: only the second requester acts.
  GUIPurchaseButton* cheap = CarButton("Trail_Buggy", 4000);
  cheap->ClickDelay();
  menu.dialog->ClickCancel();
  scene->price = 5000;
  scene->ClickBuyNow();
  ASSERT_TRUE(menu.dialog->isOpen());
  cheap->ClickDelay();  // the dialog is modal: a second request while it is up is refused
  menu.dialog->ClickConfirm();
  menu.dialog->ClickConfirm();  // a late second tap answers no one
  EXPECT_FALSE(db()->_isPurchaseCar("Trail_Buggy"));
  EXPECT_TRUE(db()->_isPurchaseScene("LandSpace_03"));
  EXPECT_EQ(db()->_GetCoin(), 5000);
  EXPECT_FALSE(GUIPurchaseDialog::_OnReturnDialog.HasSubscribers());
}

TEST_F(CoinPurchasesTest, TuningIsBoughtPerOwnedVehicle) {
  StartDB();
  Menu menu(*engine_);
  GameObject* control = engine_->CreateGameObject("Tuning");
  auto* sprite = control->AddComponent<UISprite>();
  GameObject* lock = engine_->CreateGameObject("Lock");
  auto* tuning = control->AddComponent<TuningPaidControl>();
  tuning->mainSprite = sprite;
  tuning->lockGroup = {Handle<GameObject>(lock)};
  tuning->Garage__OnChangeCurrentCar("Jeep_03");
  EXPECT_TRUE(lock->activeSelf());
  EXPECT_EQ(sprite->color, (Color{0.25f, 0.25f, 0.25f, 1}));

  tuning->ClickBuyTuning();  // not owned: no dialog, the vehicle's buy control blinks
  EXPECT_FALSE(menu.dialog->isOpen());

  db()->_PurchaseCar("Jeep_03");
  tuning->ClickBuyTuning();
  ASSERT_TRUE(menu.dialog->isOpen());
  EXPECT_EQ(menu.priceLabel()->text, "25,000");
  menu.dialog->ClickConfirm();
  EXPECT_TRUE(db()->_isPurchaseScene("Jeep_03"));
  EXPECT_EQ(db()->_GetCoin(), 40000);
  EXPECT_FALSE(lock->activeSelf());
  EXPECT_EQ(sprite->color, Color::White());
  tuning->Garage__OnChangeCurrentCar("Rally_Raid");  // another vehicle: locked again
  EXPECT_TRUE(lock->activeSelf());
}

TEST_F(CoinPurchasesTest, ADarkTuningPanelKeepsItsColourWhenUnlockedAndDarkensWhenLocked) {
  StartDB();
  db()->_PurchaseCar("Jeep_03");
  db()->_PurchaseScene("Jeep_03");
  GameObject* control = engine_->CreateGameObject("Tuning");
  auto* sprite = control->AddComponent<UISprite>();
  const Color panel{0.16f, 0.2f, 0.26f, 0.92f};
  sprite->color = panel;
  auto* tuning = control->AddComponent<TuningPaidControl>();
  tuning->mainSprite = sprite;
  // Unlocked, locked, unlocked again: the white label stays on a dark panel throughout.
  tuning->Garage__OnChangeCurrentCar("Jeep_03");
  EXPECT_EQ(sprite->color, panel);
  tuning->Garage__OnChangeCurrentCar("Rally_Raid");
  EXPECT_EQ(sprite->color, (Color{0.04f, 0.05f, 0.065f, 0.92f}));
  tuning->Garage__OnChangeCurrentCar("Jeep_03");
  EXPECT_EQ(sprite->color, panel);
}

TEST_F(CoinPurchasesTest, BalancesUseTheGroupSeparatorOfThePlayersLanguage) {
  struct Case {
    const char* language;
    int coins;
    const char* shown;
  };
  for (const Case& c : {Case{"en", 1234567, "1,234,567"}, Case{"tr", 1234567, "1.234.567"},
                        Case{"tr", 65000, "65.000"}, Case{"tr", 0, ""}, Case{"en", 999, "999"},
                        Case{"tr", -4500, "-4.500"}}) {
    ASSERT_TRUE(Localization::SetLanguage(c.language));
    EXPECT_EQ(GUICoinLabel::Format(c.coins), c.shown) << c.language << " " << c.coins;
  }
}

// Kills the process when a log line starting with `prefix` is written: the moment between the
// two writes of a purchase.
class KillAtLine : public LogSink {
 public:
  explicit KillAtLine(std::string prefix) : prefix_(std::move(prefix)) {}
  void Write(LogLevel, std::string_view line) override {
    if (line.substr(0, prefix_.size()) == prefix_) ::raise(SIGKILL);
  }

 private:
  std::string prefix_;
};

TEST_F(CoinPurchasesTest, AGameKilledBetweenAPurchasesTwoWritesKeepsNeitherHalf) {
  struct Case {
    const char* what;
    std::function<void(GameDB&)> before;  // what the player had already
    std::function<void(Engine&, Menu&)> buy;
    std::string kill_at;  // log line written between the item and its price
    const char* item_query;
  };
  const std::vector<Case> cases = {
      {"vehicle", [](GameDB&) {},
       [](Engine& e, Menu& m) {
         auto* b = e.CreateGameObject("Buy")->AddComponent<GUIPurchaseButton>();
         b->SetActiveCar("Rally_Raid", 20000);
         b->ClickDelay();
         m.dialog->ClickConfirm();
       },
       "65000 - 20000", "SELECT count(*) FROM cars"},
      {"paid scene", [](GameDB&) {},
       [](Engine& e, Menu& m) {
         auto* p = e.CreateGameObject("Entry")->AddComponent<PaidModeControl>();
         p->scene_name = "LandSpace_03";
         p->price = 30000;
         p->ClickBuyNow();
         m.dialog->ClickConfirm();
       },
       "65000 - 30000", "SELECT count(*) FROM paid"},
      // Tuning takes the price first; the kill comes as the new balance is announced.
      {"tuning", [](GameDB& db) { db._PurchaseCar("Jeep_03"); },
       [](Engine& e, Menu& m) {
         auto* t = e.CreateGameObject("Tuning")->AddComponent<TuningPaidControl>();
         t->carname = "Jeep_03";
         GameDB::_OnRefreshCoin.Add(+[](int) { ::raise(SIGKILL); });
         t->ClickBuyTuning();
         m.dialog->ClickConfirm();
       },
       "", "SELECT count(*) FROM paid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.reset();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Restart();
    c.before(*StartDB());
    const std::string items_before = RawDb(File()).One(c.item_query);
    engine_.reset();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Log::SetStderrEnabled(false);
      Engine engine(settings_);
      engine.CreateGameObject("DATABASE")->AddComponent<GameDB>();
      Menu menu(engine);
      if (!c.kill_at.empty()) Log::AddSink(std::make_shared<KillAtLine>(c.kill_at));
      c.buy(engine, menu);
      ::_exit(3);  // the kill never came
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    Restart();
    EXPECT_EQ(MakeDB()->_GetCoin(), 65000);
    EXPECT_EQ(RawDb(File()).One(c.item_query), items_before);
  }
}

}  // namespace
}  // namespace rl::testing
