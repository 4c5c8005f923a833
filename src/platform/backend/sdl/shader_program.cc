/*
 * Compiles a vertex and a fragment shader, links them into one program and remembers where its
 * uniforms are. Build stops at the first stage that fails, deletes the GL objects made so far and
 * returns null with the program's name and the log in *error. On success the new ShaderProgram
 * takes the program id. A GL context must be current throughout.
 */
#include "platform/backend/sdl/shader_program.h"

#include <vector>

namespace rl {
namespace {

std::string InfoLog(GLuint object, bool is_program) {
  GLint length = 0;
  if (is_program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // GL reports length 0 when there is no log; the buffer still holds one zero byte, so the result
  // is then an empty string.
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  if (is_program) {
    glGetProgramInfoLog(object, length, nullptr, log.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, log.data());
  }
  return log.data();
}

GLuint Compile(GLenum stage, std::string_view source, std::string* error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.data();
  // A string_view need not end in a zero byte, so GL is given the length.
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    *error = (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
             InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::unique_ptr<ShaderProgram> ShaderProgram::Build(std::string_view name, std::string_view vertex,
                                                    std::string_view fragment, std::string* error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) {
    *error = std::string(name) + " " + *error;
    return nullptr;
  }
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    *error = std::string(name) + " " + *error;
    return nullptr;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go when the program does, also after a
  // failed link.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    *error = std::string(name) + " link: " + InfoLog(program, true);
    glDeleteProgram(program);
    return nullptr;
  }
  return std::make_unique<ShaderProgram>(Key{}, program);
}

GLint ShaderProgram::Location(std::string_view uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  const GLint loc = glGetUniformLocation(program_.get(), std::string(uniform).c_str());
  // A -1 is cached too, so an absent uniform is queried once.
  locations_.emplace(std::string(uniform), loc);
  return loc;
}

}  // namespace rl
