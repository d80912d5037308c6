// A compiled OpenGL shader program; failures are reported as a sentence.
#pragma once
#include "front/gl.h"

#include <string>

namespace tv::front {

/// Owns one linked program made of a vertex and a fragment shader.
class GlProgram {
public:
    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();
    /// Compiles and links; false with the driver's message in error.
    bool build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);
    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint id() const { return id_; }

private:
    GLuint id_ = 0;
};

} // namespace tv::front
