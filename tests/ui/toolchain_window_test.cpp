// The window toolchain end to end: SDL2 window with an OpenGL 3 context, one
// Dear ImGui frame with text in Inter loaded from memory, pixels read back.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kInterRegular = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
constexpr int kWidth = 320;
constexpr int kHeight = 120;

std::vector<unsigned char> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ToolchainWindow, ImGuiDrawsInterTextIntoAnOpenGl3Window) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run the tests through the test command";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_Window* window = SDL_CreateWindow("toolchain", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        kWidth, kHeight, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  ASSERT_NE(gl, nullptr) << SDL_GetError();
  SDL_GL_MakeCurrent(window, gl);

  std::vector<unsigned char> font = readFile(kInterRegular);
  ASSERT_GT(font.size(), 1000u) << kInterRegular;

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  ImFont* inter = io.Fonts->AddFontFromMemoryTTF(font.data(), static_cast<int>(font.size()), 24.0f, &config);
  ASSERT_NE(inter, nullptr);
  ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(window, gl));
  ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 150"));
  // The set-up takes 1.92.2b when the archive has it, else the newest 1.92.x.
  EXPECT_EQ(std::string_view(IMGUI_VERSION).substr(0, 5), "1.92.");

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::GetForegroundDrawList()->AddText(inter, 24.0f, ImVec2(10, 40), IM_COL32(255, 255, 255, 255), "Tavimorra");
  ImGui::Render();
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glFinish();

  std::vector<unsigned char> pixels(kWidth * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int lit = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    if (pixels[i] > 64 || pixels[i + 1] > 64 || pixels[i + 2] > 64) ++lit;
  // A 24 px word covers a few hundred pixels; an empty frame or a missing
  // glyph atlas would leave the background untouched.
  EXPECT_GT(lit, 100);
  EXPECT_LT(lit, kWidth * kHeight / 4);

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  // No SDL_Quit: it unloads the OpenGL driver, and the leak checker would then
  // report the driver's own leftovers from addresses it can no longer name.
}

}  // namespace
