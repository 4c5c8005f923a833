/*
 * Derives the current instant from a base fixed at construction plus the time elapsed since then.
 * The constructor parses the stored reference and either continues from it or starts a new one
 * from the wall clock. Now() adds the larger of two elapsed times to the base, and Save() writes
 * the result back in the form Parse reads. Machine readings come through SystemClocks, implemented
 * once on the host's clocks and once on values moved by hand.
 */
#include "platform/services/tamper_resistant_clock.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

using std::chrono::nanoseconds;
using TimePoint = std::chrono::system_clock::time_point;

struct Reference {
  std::string boot_id;  // "-" when unknown
  TimePoint instant;
  nanoseconds since_boot;
};

int64_t ToNs(TimePoint t) {
  return std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
}
TimePoint FromNs(int64_t ns) {
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(nanoseconds(ns)));
}

// Keeps the stored text at four fields: an empty id would vanish between the spaces, and Parse
// would take the instant for the id.
std::string BootTag(const std::string& id) {
  return id.empty() ? "-" : id;
}

std::optional<Reference> Parse(const std::string& text) {
  std::istringstream in(text);
  int version = 0;
  Reference r;
  int64_t instant = 0;
  int64_t since_boot = 0;
  // Extraction also fails on a number too large for int64_t, so an overflowing field rejects the
  // entry.
  if (!(in >> version >> r.boot_id >> instant >> since_boot) || version != 1 || since_boot < 0)
    return std::nullopt;
  std::string rest;
  if (in >> rest) return std::nullopt;
  r.instant = FromNs(instant);
  r.since_boot = nanoseconds(since_boot);
  return r;
}

}  // namespace

HostSystemClocks::HostSystemClocks() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::getline(in, boot_id_);
  while (!boot_id_.empty() && std::isspace(static_cast<unsigned char>(boot_id_.back())))
    boot_id_.pop_back();
  // An id with a space inside would split into two fields in the stored reference, so it counts as
  // unknown.
  if (boot_id_.find(' ') != std::string::npos) boot_id_.clear();
}

TimePoint HostSystemClocks::Wall() const {
  return std::chrono::system_clock::now();
}

nanoseconds HostSystemClocks::SinceBoot() const {
  timespec ts{};
  // The fallback clock stops during suspend on Linux, so time asleep is not counted there.
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec);
}

ManualSystemClocks::ManualSystemClocks(TimePoint wall, std::string boot_id)
    : wall_(wall), boot_id_(std::move(boot_id)) {}

TimePoint ManualSystemClocks::Wall() const {
  std::lock_guard lock(mutex_);
  return wall_;
}
nanoseconds ManualSystemClocks::SinceBoot() const {
  std::lock_guard lock(mutex_);
  return since_boot_;
}
std::string ManualSystemClocks::BootId() const {
  std::lock_guard lock(mutex_);
  return boot_id_;
}
void ManualSystemClocks::Advance(nanoseconds elapsed) {
  std::lock_guard lock(mutex_);
  // The cast is needed because the system clock's tick may be coarser than a nanosecond.
  wall_ += std::chrono::duration_cast<TimePoint::duration>(elapsed);
  since_boot_ += elapsed;
}
void ManualSystemClocks::SetWall(TimePoint wall) {
  std::lock_guard lock(mutex_);
  wall_ = wall;
}
void ManualSystemClocks::Reboot(std::string boot_id, nanoseconds uptime) {
  std::lock_guard lock(mutex_);
  boot_id_ = std::move(boot_id);
  since_boot_ = uptime;
}

TamperResistantClock::TamperResistantClock(const SystemClocks& clocks, const TimeSource* source,
                                           PreferenceStore* store, std::string key)
    : clocks_(clocks),
      source_(source),
      store_(store),
      key_(std::move(key)),
      boot_id_(BootTag(clocks.BootId())) {
  // The zero points that Now() measures from. session_boot_ must be read before the reference
  // check below, which compares it with the stored reading.
  session_boot_ = clocks_.SinceBoot();
  session_source_ = source_ ? source_->Now() : 0.0;
  std::optional<Reference> ref;
  if (store_ && store_->HasKey(key_)) {
    ref = Parse(store_->GetString(key_));
    if (!ref) Log::Warning("Clock: the stored time reference is damaged; starting a new one");
  }
  // An unknown boot id on both sides cannot tell boots apart: then only a since-boot reading
  // that went backwards counts as a reboot.
  const bool same_boot = ref && ref->boot_id == boot_id_ && session_boot_ >= ref->since_boot;
  if (same_boot) {
    // With a reference taken at 100 s since boot and a reading of 160 s now, the base is the
    // stored instant plus 60 s.
    session_base_ = ref->instant + std::chrono::duration_cast<TimePoint::duration>(session_boot_ -
                                                                                   ref->since_boot);
  } else {
    const TimePoint wall = clocks_.Wall();
    session_base_ = wall;
    if (ref && wall < ref->instant) {
      session_base_ = ref->instant;
      Log::Warning(
          "Clock: the device clock is behind the last trusted time; keeping the trusted time");
    }
    // Continuing on the same boot needs no new entry, since the old pair still leads to the same
    // instant.
    StoreReference(session_base_, session_boot_);
  }
  last_ = session_base_;
}

TamperResistantClock::~TamperResistantClock() {
  Save();
}

TimePoint TamperResistantClock::Now() {
  nanoseconds elapsed = std::max(nanoseconds(0), clocks_.SinceBoot() - session_boot_);
  if (source_) {
    const double game = source_->Now() - session_source_;
    // A NaN or infinite difference cannot be cast to integer nanoseconds, and a source behind its
    // starting value adds nothing.
    if (std::isfinite(game) && game > 0) {
      elapsed = std::max(
          elapsed, std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(game)));
    }
  }
  // If 5 s passed since boot and the source ran 600 s, the result is base + 600 s; should the
  // source then drop back, last_ holds that value.
  last_ = std::max(last_, session_base_ + std::chrono::duration_cast<TimePoint::duration>(elapsed));
  return last_;
}

void TamperResistantClock::Save() {
  const TimePoint now = Now();
  // The since-boot reading that goes with `now`: the source's lead, if any, is folded into the
  // instant, so the next start continues from here.
  StoreReference(now, clocks_.SinceBoot());
}

void TamperResistantClock::StoreReference(TimePoint instant, nanoseconds since_boot) {
  if (!store_) return;
  std::ostringstream out;
  out << 1 << ' ' << boot_id_ << ' ' << ToNs(instant) << ' ' << since_boot.count();
  store_->SetString(key_, out.str());
}

TamperResistantClock& TamperResistantClock::Install(Engine& engine, const SystemClocks& clocks) {
  if (TamperResistantClock* installed = engine.GetSystem<TamperResistantClock>()) {
    Log::Warning("clock: the engine already has one; keeping it");
    return *installed;
  }
  // The store is looked up once, here, so one installed later is not used by this clock.
  return *engine.AddSystem(std::make_unique<TamperResistantClock>(
      clocks, &engine.time_source(), engine.GetSystem<PreferenceStore>()));
}

TamperResistantClock* TamperResistantClock::Find() {
  return FindSystem<TamperResistantClock>();
}

}  // namespace rl
