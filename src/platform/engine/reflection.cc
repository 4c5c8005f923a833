/*
 * Finds component types by name or C++ type, and their members by a scan where the first match
 * wins. types_ owns every TypeInfo and both maps only point into it, so pointers handed out stay
 * valid as more types register.
 */
#include "platform/engine/reflection.h"

namespace rl {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const FieldInfo& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (const MethodInfo& m : methods)
    if (m.name == method) return &m;
  return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, info] : by_name_) out.push_back(name);
  return out;
}

const TypeInfo* TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  const TypeInfo* raw = info.get();
  // A later type with the same name takes over the name lookup; the earlier one stays reachable by
  // type.
  by_name_[info->name] = raw;
  by_type_[info->type] = raw;
  types_.push_back(std::move(info));
  return raw;
}

}  // namespace rl
