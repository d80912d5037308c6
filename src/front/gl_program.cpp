/*
 * Turns a vertex and a fragment source into one linked program, passing each through
 * glslForContext so that one text serves both kinds of context. A failed step deletes the GL
 * objects made so far and puts its reason in error.
 */
#include "front/gl_program.h"

#include <vector>

namespace tv::front {

namespace {
GLuint compile(GLenum kind, const char* text, std::string& log) {
    const std::string forContext = glslForContext(text);
    // Points into forContext, which must live until glShaderSource has copied the text.
    const char* source = forContext.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // The length counts the closing null; where there is no log it is 0, and the one zeroed
        // byte still makes an empty string.
        std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(s, length, nullptr, text.data());
        log = text.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error) {
    std::string log;
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) {
        error = std::string(name) + " vertex shader: " + log;
        return false;
    }
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        glDeleteShader(vs);
        error = std::string(name) + " fragment shader: " + log;
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked here; GL frees them with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        glGetProgramInfoLog(id_, sizeof text, nullptr, text);
        error = std::string(name) + " program: " + text;
        glDeleteProgram(id_);
        // Keeps the destructor from deleting the program again.
        id_ = 0;
        return false;
    }
    return true;
}

} // namespace tv::front
