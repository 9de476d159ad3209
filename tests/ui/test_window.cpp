/*
 * Builds a window, an OpenGL device and a UI context in that order, then draws single frames and
 * copies their pixels into memory. The constructor stops at the first step that fails and leaves
 * the reason in error_, after which render() returns an empty frame. The destructor takes down
 * whatever was reached, in reverse.
 */
#include "tests/ui/test_window.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi::ui::testing {

TestWindow::TestWindow(int width, int height, float scale) : width_(width), height_(height) {
  if (!haveDisplay()) {
    error_ = "no display: run the tests through the test command";
    return;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = SDL_GetError();
    return;
  }
  window_ = SDL_CreateWindow("tavi-ui test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                             SDL_WINDOW_OPENGL);
  if (window_ == nullptr) {
    error_ = SDL_GetError();
    return;
  }
  device_ = sdl::GlDevice::create(window_);
  if (!device_) {
    error_ = "tavi-ui: no OpenGL 3 device";
    return;
  }
  ui_ = UiContext::create();
  ui_->additiveCallback = sdl::additiveBlendCallback;
  ContextScope scope(ui_);
  // The renderer is not started if the platform back end fails, so the destructor has to ask which
  // of them runs.
  bool started =
      ImGui_ImplSDL2_InitForOpenGL(window_, device_.glContext()) && ImGui_ImplOpenGL3_Init(device_.glslVersion());
  if (!started) {
    error_ = "ImGui back ends did not start";
    return;
  }
  ui_->setDisplayScale(scale);
}

TestWindow::~TestWindow() {
  if (ui_ != nullptr) {
    ContextScope scope(ui_);
    // Each back end sets its user data when it starts, and shutting down one that never did would
    // trip an ImGui assertion. Both need the UI context and the OpenGL context, so they go first.
    if (ImGui::GetIO().BackendRendererUserData != nullptr) ImGui_ImplOpenGL3_Shutdown();
    if (ImGui::GetIO().BackendPlatformUserData != nullptr) ImGui_ImplSDL2_Shutdown();
  }
  UiContext::destroy(ui_);
  device_.release();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  // SDL stays initialised for the rest of the test program: quitting unloads
  // the OpenGL driver, and the leak checker could then no longer tell the
  // driver's own leftovers from ours.
}

FramePixels TestWindow::render(const std::function<void(ImDrawList*)>& draw) {
  FramePixels frame;
  if (!error_.empty()) return frame;
  ContextScope scope(ui_);
  // Back ends come before ImGui::NewFrame(), which needs the display size and time they supply.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  // Without padding, the root window's content starts at (0, 0), the picture's top left.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##test.root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleVar();
  draw(ImGui::GetWindowDrawList());
  ImGui::End();
  ImGui::Render();
  device_.clear();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glFinish();

  frame.width = width_;
  frame.height = height_;
  frame.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
  // OpenGL returns the bottom row first. At a height of 100, row 0 of the frame is copied from row
  // 99 here.
  std::vector<unsigned char> upsideDown(frame.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y)
    std::memcpy(frame.rgba.data() + y * row, upsideDown.data() + (height_ - 1 - y) * row, row);
  // Presented after the read, as a swap leaves the back buffer's content undefined.
  device_.present(0);
  return frame;
}

void savePngOnFailure(const FramePixels& frame, const std::string& name) {
  if (!::testing::Test::HasFailure() || frame.rgba.empty()) return;
  std::filesystem::path path = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / (name + ".png");
  // Made from the full path, so a name may contain folders.
  std::filesystem::create_directories(path.parent_path());
  if (stbi_write_png(path.c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4))
    std::fprintf(stderr, "frame saved to %s\n", path.c_str());
}

}  // namespace tavi::ui::testing
