// What the gl11 layer costs per demo frame: whole frames at chosen demo times
// (ms), drawn by the program's own drawing code built against the layer, over
// OpenGL ES 3 (EGL on Mesa).
//
// Every ES call the layer makes goes through a counting wrapper (the link
// wraps each ES entry point named in ES_CALLS below), so the figures are the
// ES calls the layer makes, counted outside the layer. In a browser each of
// them is a call from JS into the GPU process.
//
// BM_LayerFrame/<ms>: the time per iteration is the frame drawn with the ES
// calls that return nothing made into nothing (a null ES: no driver, no
// rendering), so it is the CPU of the layer plus the program's own drawing
// code, with the wrappers' counting. The layer's own share of it, by
// callgrind's instruction counts of the timed loops (the only part collected
// under --collect-atstart=no): bench/gl11_layer_share.sh build.
// Counters, for one frame drawn through the real ES before the loop:
// es_calls (all), draws, uniforms, uploads (buffer data), state
// (enable/disable, blend, depth, viewport, clear values, pixel store),
// binds (buffers, vertex arrays, textures), attribs (vertex attribute arrays,
// pointers and current values), textures (images, parameters, copies, read
// back), other (clear, flush, queries, objects); vertices (streamed or drawn
// from lists); es_frame_ms, the thread's CPU for that frame through Mesa
// (llvmpipe draws on threads of its own, left out). With GL11_BENCH_CALLS
// set, that frame's calls are printed by entry point.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "capture/frame_timing.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "gl11/gl11.h"
#include "tests/gl11/egl_pair.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

// ES_CALL(kind, always, result, name, parameters, arguments): always marks a
// call that returns or writes something, which a null ES still makes.
#define ES_CALLS                                                                                                       \
    ES_CALL(bind, 0, void, glActiveTexture, (GLenum a), (a))                                                           \
    ES_CALL(other, 1, void, glAttachShader, (GLuint a, GLuint b), (a, b))                                              \
    ES_CALL(bind, 0, void, glBindBuffer, (GLenum a, GLuint b), (a, b))                                                 \
    ES_CALL(bind, 0, void, glBindBufferBase, (GLenum a, GLuint b, GLuint c), (a, b, c))                                \
    ES_CALL(bind, 0, void, glBindTexture, (GLenum a, GLuint b), (a, b))                                                \
    ES_CALL(bind, 0, void, glBindVertexArray, (GLuint a), (a))                                                         \
    ES_CALL(state, 0, void, glBlendFunc, (GLenum a, GLenum b), (a, b))                                                 \
    ES_CALL(upload, 0, void, glBufferData, (GLenum a, GLsizeiptr b, const void* c, GLenum d), (a, b, c, d))           \
    ES_CALL(upload, 0, void, glBufferSubData, (GLenum a, GLintptr b, GLsizeiptr c, const void* d), (a, b, c, d))      \
    ES_CALL(other, 0, void, glClear, (GLbitfield a), (a))                                                              \
    ES_CALL(state, 0, void, glClearColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                  \
    ES_CALL(state, 0, void, glClearDepthf, (GLfloat a), (a))                                                           \
    ES_CALL(state, 0, void, glClearStencil, (GLint a), (a))                                                            \
    ES_CALL(other, 1, void, glCompileShader, (GLuint a), (a))                                                          \
    ES_CALL(texture, 0, void, glCopyTexImage2D,                                                                        \
            (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLsizei g, GLint h), (a, b, c, d, e, f, g, h))  \
    ES_CALL(texture, 0, void, glCopyTexSubImage2D,                                                                     \
            (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h), (a, b, c, d, e, f, g, h))   \
    ES_CALL(other, 1, GLuint, glCreateProgram, (), ())                                                                 \
    ES_CALL(other, 1, GLuint, glCreateShader, (GLenum a), (a))                                                         \
    ES_CALL(other, 1, void, glDeleteBuffers, (GLsizei a, const GLuint* b), (a, b))                                     \
    ES_CALL(other, 1, void, glDeleteProgram, (GLuint a), (a))                                                          \
    ES_CALL(other, 1, void, glDeleteShader, (GLuint a), (a))                                                           \
    ES_CALL(other, 1, void, glDeleteTextures, (GLsizei a, const GLuint* b), (a, b))                                    \
    ES_CALL(other, 1, void, glDeleteVertexArrays, (GLsizei a, const GLuint* b), (a, b))                                \
    ES_CALL(state, 0, void, glDepthFunc, (GLenum a), (a))                                                              \
    ES_CALL(state, 0, void, glDepthMask, (GLboolean a), (a))                                                           \
    ES_CALL(state, 0, void, glDisable, (GLenum a), (a))                                                                \
    ES_CALL(attrib, 0, void, glDisableVertexAttribArray, (GLuint a), (a))                                              \
    ES_CALL(draw, 0, void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))                                    \
    ES_CALL(state, 0, void, glEnable, (GLenum a), (a))                                                                 \
    ES_CALL(attrib, 0, void, glEnableVertexAttribArray, (GLuint a), (a))                                               \
    ES_CALL(other, 0, void, glFlush, (), ())                                                                           \
    ES_CALL(other, 1, void, glGenBuffers, (GLsizei a, GLuint* b), (a, b))                                              \
    ES_CALL(other, 1, void, glGenTextures, (GLsizei a, GLuint* b), (a, b))                                             \
    ES_CALL(other, 1, void, glGenVertexArrays, (GLsizei a, GLuint* b), (a, b))                                         \
    ES_CALL(other, 1, GLenum, glGetError, (), ())                                                                      \
    ES_CALL(other, 1, void, glGetIntegerv, (GLenum a, GLint* b), (a, b))                                               \
    ES_CALL(other, 1, void, glGetProgramInfoLog, (GLuint a, GLsizei b, GLsizei* c, GLchar* d), (a, b, c, d))          \
    ES_CALL(other, 1, void, glGetProgramiv, (GLuint a, GLenum b, GLint* c), (a, b, c))                                 \
    ES_CALL(other, 1, void, glGetShaderInfoLog, (GLuint a, GLsizei b, GLsizei* c, GLchar* d), (a, b, c, d))           \
    ES_CALL(other, 1, void, glGetShaderiv, (GLuint a, GLenum b, GLint* c), (a, b, c))                                  \
    ES_CALL(other, 1, GLuint, glGetUniformBlockIndex, (GLuint a, const GLchar* b), (a, b))                             \
    ES_CALL(other, 1, GLint, glGetUniformLocation, (GLuint a, const GLchar* b), (a, b))                                \
    ES_CALL(other, 1, void, glLinkProgram, (GLuint a), (a))                                                            \
    ES_CALL(state, 0, void, glPixelStorei, (GLenum a, GLint b), (a, b))                                                \
    ES_CALL(texture, 1, void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g),     \
            (a, b, c, d, e, f, g))                                                                                     \
    ES_CALL(other, 1, void, glShaderSource, (GLuint a, GLsizei b, const GLchar* const* c, const GLint* d),             \
            (a, b, c, d))                                                                                              \
    ES_CALL(texture, 0, void, glTexImage2D,                                                                            \
            (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void* i),            \
            (a, b, c, d, e, f, g, h, i))                                                                               \
    ES_CALL(texture, 0, void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))                               \
    ES_CALL(uniform, 0, void, glUniform1fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))                         \
    ES_CALL(uniform, 0, void, glUniform1i, (GLint a, GLint b), (a, b))                                                 \
    ES_CALL(uniform, 0, void, glUniform4fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))                         \
    ES_CALL(uniform, 0, void, glUniformBlockBinding, (GLuint a, GLuint b, GLuint c), (a, b, c))                        \
    ES_CALL(uniform, 0, void, glUniformMatrix3fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))   \
    ES_CALL(uniform, 0, void, glUniformMatrix4fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))   \
    ES_CALL(other, 1, void, glUseProgram, (GLuint a), (a))                                                             \
    ES_CALL(attrib, 0, void, glVertexAttrib2fv, (GLuint a, const GLfloat* b), (a, b))                                  \
    ES_CALL(attrib, 0, void, glVertexAttrib3fv, (GLuint a, const GLfloat* b), (a, b))                                  \
    ES_CALL(attrib, 0, void, glVertexAttrib4fv, (GLuint a, const GLfloat* b), (a, b))                                  \
    ES_CALL(attrib, 0, void, glVertexAttribPointer,                                                                    \
            (GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f), (a, b, c, d, e, f))                  \
    ES_CALL(state, 0, void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))

namespace {

enum Kind { draw, uniform, upload, state, bind, attrib, texture, other, kindCount };
const char* const kindNames[kindCount] = {"draws", "uniforms", "uploads", "state",
                                          "binds", "attribs", "textures", "other"};

long calls[kindCount] = {};
// The same by entry point, printed for the counted frame when
// GL11_BENCH_CALLS is set.
enum Name {
#define ES_CALL(kind, always, result, name, parameters, arguments) name##Call,
    ES_CALLS
#undef ES_CALL
    nameCount
};
const char* const names[nameCount] = {
#define ES_CALL(kind, always, result, name, parameters, arguments) #name,
    ES_CALLS
#undef ES_CALL
};
long callsByName[nameCount] = {};
bool forward = true;  // false: calls that return nothing do nothing

}  // namespace

// The link turns the layer's calls of name into calls of __wrap_name, and
// __real_name is ES's own.
#define ES_CALL(kind, always, result, name, parameters, arguments)                       \
    extern "C" result __real_##name parameters;                                            \
    extern "C" result __wrap_##name parameters                                             \
    {                                                                                      \
        ++calls[kind];                                                                     \
        ++callsByName[name##Call];                                                         \
        if (!(always) && !forward) return result();                                        \
        return __real_##name arguments;                                                    \
    }
ES_CALLS
#undef ES_CALL

namespace {

constexpr int W = 512;
constexpr int H = 256;

long threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000L + t.tv_nsec;
}

// The scene, built once through the layer; frames are asked for in order of
// demo time (the soundtrack is played up to each).
class LayerScene {
public:
    LayerScene()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (chdir(INVITE_BINARY_DIR) != 0) {
            error_ = "no build folder";
            return;
        }
        if (!contexts_.open(W, H)) {
            error_ = "no headless OpenGL ES 3 context: " + contexts_.error();
            return;
        }
        contexts_.useEs();
        layer_ = gl11::createContext();
        gl11::makeCurrent(layer_);
        if (!sound_.open(error_) || !recorder_.build(W, H, 0)) {
            error_ = "the scene cannot be built: " + error_;
            return;
        }
        sound_.follow(recorder_.music());
        recorder_.drawFirst();
        ready_ = true;
    }
    ~LayerScene()
    {
        if (layer_ == nullptr) return;
        recorder_.destroy();
        sound_.close();
        gl11::destroyContext(layer_);
    }
    const std::string& error() const { return error_; }
    bool ready() const { return ready_; }

    bool seek(int32_t timeMs)
    {
        samples_.clear();
        return sound_.pullTo(capture::samplesThrough(timeMs, capture::SoundtrackCapture::rate), samples_, error_);
    }
    void draw(int32_t timeMs)
    {
        recorder_.drawFrame(timeMs);
        gl11::flushPending();
    }

private:
    EglPair contexts_;
    gl11::Context* layer_ = nullptr;
    capture::SoundtrackCapture sound_;
    capture::SceneRecorder recorder_;
    std::vector<int16_t> samples_;
    std::string error_;
    bool ready_ = false;
};

LayerScene& scene()
{
    static LayerScene s;
    return s;
}

void BM_LayerFrame(benchmark::State& state)
{
    LayerScene& s = scene();
    const auto timeMs = static_cast<int32_t>(state.range(0));
    if (!s.ready() || !s.seek(timeMs)) {
        state.SkipWithError(s.error().c_str());
        return;
    }
    // One frame through the real ES, for the counts; then the frame timed
    // over a null ES.
    forward = true;
    s.draw(timeMs);  // the scene settles at this time
    gl11::takeCounters();
    for (long& c : calls) c = 0;
    for (long& c : callsByName) c = 0;
    const long cpuStart = threadCpuNs();
    s.draw(timeMs);
    const double esFrameMs = static_cast<double>(threadCpuNs() - cpuStart) / 1e6;
    const gl11::Counters counters = gl11::takeCounters();
    long all = 0;
    for (int k = 0; k < kindCount; ++k) {
        state.counters[kindNames[k]] = static_cast<double>(calls[k]);
        all += calls[k];
    }
    state.counters["es_calls"] = static_cast<double>(all);
    state.counters["vertices"] = static_cast<double>(counters.vertices);
    state.counters["es_frame_ms"] = esFrameMs;
    static int32_t printed = -1;  // the benchmark may be run more than once per time
    if (std::getenv("GL11_BENCH_CALLS") != nullptr && printed != timeMs) {
        printed = timeMs;
        for (int n = 0; n < nameCount; ++n)
            if (callsByName[n] > 0) std::fprintf(stderr, "%6d ms %-28s %ld\n", timeMs, names[n], callsByName[n]);
    }

    forward = false;
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) s.draw(timeMs);
    CALLGRIND_TOGGLE_COLLECT;
    forward = true;
    gl11::takeCounters();
}
BENCHMARK(BM_LayerFrame)->Arg(1000)->Arg(12000)->Arg(19800)->Arg(45000)->Arg(55000)->Arg(62000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
