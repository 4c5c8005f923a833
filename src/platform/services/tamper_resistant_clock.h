#pragma once
// A clock for waits that must keep running while the game is closed (timed unlocks) and must not
// move when the player sets the device clock.
//
// It counts from a stored reference: a trusted instant paired with the reading of a monotonic
// since-boot clock that keeps counting through suspend (CLOCK_BOOTTIME), tagged with the boot id
// of the machine (/proc/sys/kernel/random/boot_id). While the machine has not rebooted,
//   now = reference instant + (since-boot now - since-boot at the reference),
// so the device clock is read only when there is no reference to count from:
// - first use (nothing stored, or a damaged entry): the device clock is taken as it stands;
// - after a reboot (another boot id, or the since-boot reading went backwards): time across the
//   power-off cannot be measured, so the device clock is taken if it is not earlier than the
//   last trusted instant, and the last trusted instant otherwise. Setting the clock back and
//   rebooting gains nothing; the time the machine was off is then simply not counted. Setting
//   the clock forward before a reboot is the one move this cannot catch without a network clock.
// Either way a new reference is stored at once.
//
// The engine's time source: within one process the clock advances by whichever ran further
// since the clock was made, the since-boot clock or the source. In a windowed run the source
// follows real time and the since-boot clock leads it (it also counts frames that never ran);
// in an accelerated headless run the source leads, so a countdown of 600 s ends after 600 game
// seconds however fast they played. Now() never goes backwards.
//
// Save() stores the current reading as the new reference, so a lead built up by an accelerated
// run carries over to the next start, and a later reboot finds a recent last trusted instant.
// Call it when the application pauses or quits; the destructor calls it too.
//
// Threads: main thread only. The reference lives in the preference store under one string key,
// "1 <boot id> <instant ns since 1970 UTC> <since-boot ns>".

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/engine/engine_system.h"
#include "platform/engine/time.h"

namespace rl {

class Engine;
class PreferenceStore;

// What the clock reads from the machine.
class SystemClocks {
 public:
  virtual ~SystemClocks() = default;
  // The device clock, which the player may set to anything.
  virtual std::chrono::system_clock::time_point Wall() const = 0;
  // Monotonic time since boot, counting suspend; restarts near 0 at each boot.
  virtual std::chrono::nanoseconds SinceBoot() const = 0;
  // Differs between boots; "" when the system does not say.
  virtual std::string BootId() const = 0;
};

class HostSystemClocks final : public SystemClocks {
 public:
  HostSystemClocks();  // reads the boot id once
  std::chrono::system_clock::time_point Wall() const override;
  std::chrono::nanoseconds SinceBoot() const override;
  std::string BootId() const override { return boot_id_; }

 private:
  std::string boot_id_;
};

// Clocks set by hand: tests, and headless runs that must not depend on the machine. Wall and
// since-boot readings only move through these calls. Thread-safe.
class ManualSystemClocks final : public SystemClocks {
 public:
  explicit ManualSystemClocks(std::chrono::system_clock::time_point wall,
                              std::string boot_id = "boot-1");
  std::chrono::system_clock::time_point Wall() const override;
  std::chrono::nanoseconds SinceBoot() const override;
  std::string BootId() const override;

  // Time passes: both clocks move on.
  void Advance(std::chrono::nanoseconds elapsed);
  // The player sets the device clock; the since-boot clock is untouched.
  void SetWall(std::chrono::system_clock::time_point wall);
  // A new boot: another id, the since-boot clock restarts at `uptime`.
  void Reboot(std::string boot_id, std::chrono::nanoseconds uptime = std::chrono::seconds(10));

 private:
  mutable std::mutex mutex_;
  std::chrono::system_clock::time_point wall_;
  std::chrono::nanoseconds since_boot_{std::chrono::seconds(100)};
  std::string boot_id_;
};

class TamperResistantClock : public EngineSystem {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  static constexpr std::string_view kDefaultKey = "rl.clock.reference";

  // clocks, and source and store when given, must outlive the clock (the destructor saves).
  // A null source counts the since-boot clock alone; a null store keeps the reference for this
  // process only. Reads or makes the reference at once.
  TamperResistantClock(const SystemClocks& clocks, const TimeSource* source, PreferenceStore* store,
                       std::string key = std::string(kDefaultKey));
  ~TamperResistantClock() override;
  TamperResistantClock(const TamperResistantClock&) = delete;
  TamperResistantClock& operator=(const TamperResistantClock&) = delete;

  // The current instant (UTC); turning it into local time is the caller's business.
  TimePoint Now();
  void Save();

  // Makes the engine's clock, which game code reads, counting on the engine's time source and
  // keeping its reference in the engine's preference store (install that first; without one the
  // reference lasts for this process only). clocks must outlive the engine. An engine that has a
  // clock keeps it (logged).
  static TamperResistantClock& Install(Engine& engine, const SystemClocks& clocks);
  // The current engine's clock; nullptr without an engine or before Install.
  static TamperResistantClock* Find();

 private:
  void StoreReference(TimePoint instant, std::chrono::nanoseconds since_boot);

  const SystemClocks& clocks_;
  const TimeSource* source_;
  PreferenceStore* store_;
  std::string key_;
  std::string boot_id_;
  TimePoint session_base_;  // the trusted instant when this clock was made
  std::chrono::nanoseconds session_boot_{0};
  double session_source_ = 0;
  TimePoint last_{};
};

}  // namespace rl
