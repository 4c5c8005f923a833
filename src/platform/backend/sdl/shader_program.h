#pragma once
// A linked GL program built from `#version 300 es` sources, which compile the same on a
// desktop core context and on GLES 3.0. Uniform locations are looked up once and cached.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/matrix4x4.h"
#include "core/vector.h"
#include "platform/backend/sdl/gl_handle.h"

namespace rl {

class ShaderProgram {
  class Key {  // only Build can make one, so only Build constructs programs
    friend class ShaderProgram;
    Key() = default;
  };

 public:
  // nullptr with *error holding the compiler or linker log. Attribute locations are fixed in
  // the sources with layout qualifiers.
  static std::unique_ptr<ShaderProgram> Build(std::string_view name, std::string_view vertex,
                                              std::string_view fragment, std::string* error);
  ShaderProgram(Key, GLuint program) : program_(program) {}

  GLuint id() const { return program_.get(); }
  void Use() const { glUseProgram(program_.get()); }
  // -1 for a uniform the linker dropped; setting it is then a no-op, as in GL.
  GLint Location(std::string_view uniform);

  static void Set(GLint location, const Matrix4x4& m) {
    glUniformMatrix4fv(location, 1, GL_FALSE, m.data());
  }
  static void Set(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }
  void Set(std::string_view uniform, int v) { glUniform1i(Location(uniform), v); }
  void Set(std::string_view uniform, float v) { glUniform1f(Location(uniform), v); }
  void Set(std::string_view uniform, Vector2 v) { glUniform2f(Location(uniform), v.x, v.y); }
  void Set(std::string_view uniform, Vector3 v) { glUniform3f(Location(uniform), v.x, v.y, v.z); }
  void Set(std::string_view uniform, Color c) { Set(Location(uniform), c); }
  void Set(std::string_view uniform, const Matrix4x4& m) { Set(Location(uniform), m); }

 private:
  GlProgram program_;
  std::map<std::string, GLint, std::less<>> locations_;
};

}  // namespace rl
