/*
 * One template holds the ownership rules, and the small functions in gl_delete give it the
 * matching GL call for each kind of object. The Gen functions return a bare name that nobody owns
 * until it is put in a handle, by construction or by reset. Name 0 stands for an empty handle
 * throughout.
 */
#pragma once
// Owning wrappers for OpenGL object names. Each deletes its name when destroyed and moves like
// a unique_ptr; all of them must be created and destroyed with the GL context current.

#include <epoxy/gl.h>

#include <utility>

namespace rl {

// The deleter is part of the type, so a handle stores just the name, and a texture handle cannot
// be moved into a buffer handle.
template <void (*Delete)(GLuint)>
class GlHandle {
 public:
  GlHandle() = default;
  // Takes ownership, so a name must go into one handle only or it would be deleted twice.
  explicit GlHandle(GLuint name) : name_(name) {}
  ~GlHandle() { reset(); }
  GlHandle(GlHandle&& o) noexcept : name_(std::exchange(o.name_, 0)) {}
  GlHandle& operator=(GlHandle&& o) noexcept {
    // Without this test, moving a handle onto itself would delete the object it holds.
    if (this != &o) {
      reset();
      name_ = std::exchange(o.name_, 0);
    }
    return *this;
  }
  GlHandle(const GlHandle&) = delete;
  GlHandle& operator=(const GlHandle&) = delete;

  GLuint get() const { return name_; }
  explicit operator bool() const { return name_ != 0; }
  // The argument is evaluated before the old name is deleted, so a replacement exists first.
  // Passing the name already held would leave the handle with a deleted object.
  void reset(GLuint name = 0) {
    if (name_) Delete(name_);
    name_ = name;
  }

 private:
  GLuint name_ = 0;
};

namespace gl_delete {
inline void Buffer(GLuint n) {
  glDeleteBuffers(1, &n);
}
inline void VertexArray(GLuint n) {
  glDeleteVertexArrays(1, &n);
}
inline void Texture(GLuint n) {
  glDeleteTextures(1, &n);
}
inline void Framebuffer(GLuint n) {
  glDeleteFramebuffers(1, &n);
}
inline void Renderbuffer(GLuint n) {
  glDeleteRenderbuffers(1, &n);
}
inline void Program(GLuint n) {
  glDeleteProgram(n);
}
}  // namespace gl_delete

using GlBuffer = GlHandle<gl_delete::Buffer>;
using GlVertexArray = GlHandle<gl_delete::VertexArray>;
using GlTexture = GlHandle<gl_delete::Texture>;
using GlFramebuffer = GlHandle<gl_delete::Framebuffer>;
using GlRenderbuffer = GlHandle<gl_delete::Renderbuffer>;
using GlProgram = GlHandle<gl_delete::Program>;

inline GLuint GenBuffer() {
  GLuint n = 0;
  glGenBuffers(1, &n);
  return n;
}
inline GLuint GenVertexArray() {
  GLuint n = 0;
  glGenVertexArrays(1, &n);
  return n;
}
inline GLuint GenTexture() {
  GLuint n = 0;
  glGenTextures(1, &n);
  return n;
}
inline GLuint GenFramebuffer() {
  GLuint n = 0;
  glGenFramebuffers(1, &n);
  return n;
}
inline GLuint GenRenderbuffer() {
  GLuint n = 0;
  glGenRenderbuffers(1, &n);
  return n;
}

}  // namespace rl
