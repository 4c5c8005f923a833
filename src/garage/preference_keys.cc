/*
 * Gives typed preference keys their access to the preference store. The public Get and Set methods
 * differ only in where key and default come from: fixed in the object, passed by the caller, or
 * built from a prefix. They go through the small Read and Write helpers, which find the store
 * through StoreFor on every call, so no pointer to it is kept between calls.
 */
#include "garage/preference_keys.h"

#include "core/log.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

// A missing store is normal for a read, which falls back to its default in silence; a write would
// lose the player's choice, so it logs the key.
PreferenceStore* StoreFor(std::string_view key, bool writing) {
  PreferenceStore* store = PreferenceStore::Find();
  if (!store && writing)
    Log::Warning("Preferences: no store; '" + std::string(key) + "' not saved");
  return store;
}

int ReadInt(std::string_view key, int def) {
  PreferenceStore* s = StoreFor(key, false);
  return s ? s->GetInt(key, def) : def;
}
void WriteInt(std::string_view key, int value) {
  if (PreferenceStore* s = StoreFor(key, true)) s->SetInt(key, value);
}
float ReadFloat(std::string_view key, float def) {
  PreferenceStore* s = StoreFor(key, false);
  return s ? s->GetFloat(key, def) : def;
}
void WriteFloat(std::string_view key, float value) {
  if (PreferenceStore* s = StoreFor(key, true)) s->SetFloat(key, value);
}
std::string ReadString(std::string_view key, std::string_view def) {
  PreferenceStore* s = StoreFor(key, false);
  // The default is copied into a new string, so the result doesn't depend on the view's lifetime.
  return s ? s->GetString(key, def) : std::string(def);
}
void WriteString(std::string_view key, std::string_view value) {
  if (PreferenceStore* s = StoreFor(key, true)) s->SetString(key, value);
}

}  // namespace

int IntPreference::Get() const {
  return ReadInt(key, def);
}
void IntPreference::Set(int value) const {
  WriteInt(key, value);
}
// Goes to the store directly because WriteInt would use SetInt; the missing-store warning still
// applies.
void IntPreference::SetUnsaved(int value) const {
  if (PreferenceStore* s = StoreFor(key, true)) s->SetIntUnsaved(key, value);
}

// The default comes with each call, so two scenes can read different values until one is stored.
int IntPreferenceSceneDefault::Get(int scene_default) const {
  return ReadInt(key, scene_default);
}
void IntPreferenceSceneDefault::Set(int value) const {
  WriteInt(key, value);
}

float FloatPreference::Get() const {
  return ReadFloat(key, def);
}
void FloatPreference::Set(float value) const {
  WriteFloat(key, value);
}

float FloatPreferenceSceneDefault::Get(float scene_default) const {
  return ReadFloat(key, scene_default);
}
void FloatPreferenceSceneDefault::Set(float value) const {
  WriteFloat(key, value);
}

std::string StringPreference::Get() const {
  return ReadString(key, def);
}
void StringPreference::Set(std::string_view value) const {
  WriteString(key, value);
}

// Prefix comes first with no separator added: prefix "a" and suffix "_b" give "a_b".
std::string IntPreferenceFamily::Key(std::string_view prefix) const {
  return std::string(prefix) + std::string(suffix);
}
int IntPreferenceFamily::Get(std::string_view prefix, int def) const {
  // The temporary key string lives until the call ends, so the view passed to ReadInt stays valid.
  return ReadInt(Key(prefix), def);
}
void IntPreferenceFamily::Set(std::string_view prefix, int value) const {
  WriteInt(Key(prefix), value);
}

std::string FloatPreferenceFamily::Key(std::string_view prefix) const {
  return std::string(prefix) + std::string(suffix);
}
float FloatPreferenceFamily::Get(std::string_view prefix, float def) const {
  return ReadFloat(Key(prefix), def);
}
void FloatPreferenceFamily::Set(std::string_view prefix, float value) const {
  WriteFloat(Key(prefix), value);
}

// The caller names the whole key, while the default is shared by all names read through this
// object.
std::string StringPreferenceByName::Get(std::string_view key) const {
  return ReadString(key, def);
}
void StringPreferenceByName::Set(std::string_view key, std::string_view value) const {
  WriteString(key, value);
}

}  // namespace rl
