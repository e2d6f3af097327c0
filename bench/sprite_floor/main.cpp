// The plain floor for sprite drawing: a bare OpenGL program with no engine code. One vertex buffer
// rewritten each frame, one draw call, a shader with one texture read, premultiplied blending, no depth
// buffer and no offscreen target. Draws N moving 32 x 32 balls as the sprite benchmark's other programs
// do and prints "tick" every 10 frames. Usage: sprite_floor N

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Window size in pixels; the vertex shader's 600 and 337.5 are half of these, so changing them
// means changing the shader too.
constexpr int kWidth = 1200;
constexpr int kHeight = 675;
constexpr int kSide = 32;

// Maps window pixels, with y growing downward, to clip space: x 0 to 1200 gives -1 to 1, y 0 gives
// 1 and y 675 gives -1.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = vec4(position.x / 600.0 - 1.0, 1.0 - position.y / 337.5, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 330 core
uniform sampler2D image;
in vec2 uv;
out vec4 colour;
void main()
{
    colour = texture(image, uv);
}
)";

// Returns the compiled shader, or prints up to 1023 characters of its log and exits with code 1.
GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0)
    {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return shader;
}

// The benchmark's ball, premultiplied (its alpha is 0 or 1).
std::vector<uint8_t> Ball()
{
    // Texels within radius 15 of (16, 16) get red x*8 and green y*8, at most 248, so each fits a
    // byte; the rest stay transparent zeros.
    std::vector<uint8_t> rgba(kSide * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 225)
            {
                uint8_t* texel = &rgba[size_t(y * kSide + x) * 4];
                texel[0] = uint8_t(x * 8);
                texel[1] = uint8_t(y * 8);
                texel[2] = 0x80;
                texel[3] = 0xFF;
            }
    return rgba;
}
} // namespace

int main(int argc, char** argv)
{
    // With no argument the count is 1000; anything strtol reads as 0 or less, or over a million,
    // exits with 1.
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    if (count <= 0 || count > 1000000 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (window == nullptr || SDL_GL_CreateContext(window) == nullptr)
        return 1;
    // Swap interval 0 turns vsync off, so the frame rate is not capped by the display.
    SDL_GL_SetSwapInterval(0);

    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glLinkProgram(program);
    glUseProgram(program);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::vector<uint8_t> ball = Ball();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, ball.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering at a quad's edges from blending in texels from the opposite
    // side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLuint vao = 0;
    GLuint vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Each vertex is four floats, 16 bytes: position at offset 0 and texture coordinate at offset
    // 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    glEnable(GL_BLEND);
    // Source colour is added unscaled because the texture is premultiplied.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    // Six vertices (two triangles) of four floats per sprite, so 1000 sprites need 24,000 floats.
    std::vector<float> vertices(size_t(count) * 6 * 4);
    for (long frame = 1;; ++frame)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                return 0;
        float* out = vertices.data();
        for (long i = 0; i < count; ++i)
        {
            // Each ball moves one pixel right per frame and wraps every 1160 frames. x runs from 4
            // to 1163, so the right edge stays at or below 1195. y runs from 3 to 642, so the
            // bottom edge stays at or below 674.
            const float x = float((i * 37 + frame) % 1160 + 4);
            const float y = float((i * 53) % 640 + 3);
            const float corners[6][4] = {
                {x, y, 0, 0}, {x + kSide, y, 1, 0},         {x + kSide, y + kSide, 1, 1},
                {x, y, 0, 0}, {x + kSide, y + kSide, 1, 1}, {x, y + kSide, 0, 1}};
            for (const auto& corner : corners)
                for (float value : corner)
                    *out++ = value;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        // The whole buffer is re-specified each frame with the new positions.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(count * 6));
        SDL_GL_SwapWindow(window);
        // Frames start at 1, so the first tick follows frame 10. The flush sends each line at once
        // to a reader on a pipe, where stdout would otherwise stay buffered.
        if (frame % 10 == 0)
        {
            std::printf("tick\n");
            std::fflush(stdout);
        }
    }
}
