// The program's popups over the grid of window sizes at scales 1 and 1.5, in
// one program start: the macro destination picker, a track's right-click
// menu, the velocity route's type-a-value box and the kit library each lie
// wholly inside the window, the picker showing its title and first entry as
// it opens; and Escape closes each of them, the main menu too. Then, in the
// same start: the Samples page's Tags menu keeps to its side and scrolls to
// its last tag; the kit Save popup follows the kit box through resizes;
// Escape over "Choke group" closes its submenu, then the menu; and a resize
// closes a track menu opened at the mouse; a type-a-value box goes with
// its fader when the wheel scrolls the page; the HIT preset menu shows every
// preset whole at the least window sizes; and "Delete kit" and "Unsaved
// changes" stay on a window made smaller under them, their buttons pressed.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/kits/kit_details.h"
#include "documents/kits/kit_files.h"
#include "editor/macros/macros_view.h"
#include "editor/pages/samples_view.h"
#include "engine/param_catalogue.h"
#include "tests/editor/full_page.h"
#include "tests/editor/library_test_support.h"
#include "tests/editor/window_screens.h"
#include "ui/draw/text.h"
#include "ui/popups/number_entry_popup.h"
#include "ui/widgets/panels.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::inside;
using testing::drawerFader;
using testing::page;
using testing::scrollPageTo;

struct PopupScreen {
  int width, height;  // pixels
};
// The layout grid in pixels; at 150 % the sizes under the program's least
// window (480 x 360 units) give way to that least window.
constexpr PopupScreen kPopupGridAtOne[] = {{480, 360}, {640, 480}, {800, 600}, {1000, 800}, {1366, 768}, {960, 940}, {1920, 1200}};
constexpr PopupScreen kPopupGridAtOneAndHalf[] = {{720, 540}, {800, 600}, {1000, 800}, {1366, 768}, {1440, 940}, {1920, 1200}};

struct PopupProbeText {
  ui::Rect box;
  std::string shown;
};

// A text as drawn: whole, or cut with an ellipsis.
bool popupTextShows(const std::string& shown, const std::string& full) {
  const std::string::size_type cut = shown.find("\xE2\x80\xA6");
  return cut == std::string::npos ? shown == full : cut > 0 && full.starts_with(shown.substr(0, cut));
}

ui::Rect popupDisplay() { return ui::Rect{0, 0, ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y}; }

ImGuiWindow* newestPopup() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

ui::Rect popupRect(const ImGuiWindow* w) { return ui::Rect{w->Pos.x, w->Pos.y, w->Size.x, w->Size.y}; }

// Rests the pointer on the newest menu and turns the wheel until it shows its last row.
void wheelNewestMenuToItsEnd(EditorHarness& h, int mostNotches) {
  h.pointAt([](EditorHarness&) {
    const ImGuiWindow* menu = newestPopup();
    return menu == nullptr ? ImVec2(-100, -100) : testing::centreOf(popupRect(menu));
  });
  h.until([notches = 0, mostNotches](EditorHarness& e) mutable {
    const ImGuiWindow* menu = newestPopup();
    if (menu == nullptr || menu->Scroll.y >= menu->ScrollMax.y || ++notches > mostNotches) return true;
    testing::pushWheelNotch(e, -1.0f);
    return false;
  });
}

// The type-a-value box, while it is drawn.
const ImGuiWindow* entryBoxShown() {
  const ImGuiWindow* w = ImGui::FindWindowByName("##tavi.numberEntry");
  return w != nullptr && w->WasActive ? w : nullptr;
}

// Whether any popup or submenu window drew in the last frame.
bool anyPopupDrawn() {
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if ((w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu)) != 0 && w->Active) return true;
  return false;
}

// How many popups are open, and whether the newest is a submenu.
int openPopups() { return ImGui::GetCurrentContext()->OpenPopupStack.Size; }
bool newestIsSubmenu() {
  const ImGuiWindow* w = newestPopup();
  return w != nullptr && (w->Flags & ImGuiWindowFlags_ChildMenu) != 0;
}

// The first route of the drum, at -100 %: its handle at the tile's right end and bottom.
void routeAtFoot(EditorHarness& e) {
  tm::EditCommand cmd;
  cmd.kind = tm::EditKind::VelocityRoute;
  cmd.index = static_cast<std::uint32_t>(tm::paramIndexById(tm::MachineKind::Drum, "res_decay"));
  cmd.value = -1.0f;
  e.view().applyEdit(cmd);
  e.view().benchController().refresh();
}


// Scrolls the page to hit level's fader and right-clicks it, which opens its type-a-value box.
void rightClickHitLevel(EditorHarness& h) {
  h.then([](EditorHarness& e) {
    const SlotFader* fader = drawerFader(e, "hit level");
    ASSERT_NE(fader, nullptr) << "the drum lists hit level in its drawer";
    scrollPageTo(e, fader->rect, 4);
  }).wait(2);
  h.click([](EditorHarness& e) {
    const SlotFader* fader = drawerFader(e, "hit level");
    return fader != nullptr ? testing::centreOf(fader->rect) : ImVec2(-100, -100);
  }, SDL_BUTTON_RIGHT);
}

// A parameter of the current track's sound, by id.
float currentSoundParam(EditorHarness& e, const char* id) {
  const tm::Part& part = e.host().project.part;
  const tm::Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[static_cast<std::size_t>(e.view().currentTrack())].soundIndex)];
  return sound.params[static_cast<std::size_t>(tm::paramIndexById(sound.machine, id))];
}

// The current track's sound, its hit's panel with the presets button.
const HalfBrowser& hitBrowser(EditorHarness& e) { return page(e).anatomy.browsers[AnatomyView::HitLane]; }

// The newest modal dialog's window, while one is open.
const ImGuiWindow* newestModal() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  for (int i = g.OpenPopupStack.Size - 1; i >= 0; --i)
    if (const ImGuiWindow* w = g.OpenPopupStack[i].Window; w != nullptr && (w->Flags & ImGuiWindowFlags_Modal) != 0)
      return w;
  return nullptr;
}

TEST(PopupsWindow, EveryPopupLiesOnTheWindowAtEverySizeAndEscapeClosesIt) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  std::vector<PopupProbeText> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  auto textBox = [&texts](const std::string& full) {
    std::optional<ui::Rect> found;
    for (const PopupProbeText& t : texts)
      if (popupTextShows(t.shown, full) && (!found || t.box.y < found->y)) found = t.box;
    return found;
  };
  auto clickText = [&texts, textBox](EditorHarness& h, const std::string& full) {
    h.then([&texts](EditorHarness&) { texts.clear(); }).wait(1).click([textBox, full](EditorHarness&) {
      const ui::Rect r = textBox(full).value_or(ui::Rect{-100, -100, 0, 0});
      return ImVec2(std::floor(r.x + r.w / 2), std::floor(r.y + r.h / 2));
    });
  };
  // Escape closes what is open, leaving no popup and no box.
  auto escapeCloses = [](EditorHarness& h, const char* what) {
    h.chord(SDL_SCANCODE_ESCAPE, 0).wait(2).then([what](EditorHarness& e) {
      EXPECT_EQ(newestPopup(), nullptr) << "Escape leaves " << what << " open";
      EXPECT_EQ(entryBoxShown(), nullptr) << what;
      EXPECT_FALSE(page(e).velocity.entry.isOpen()) << what;
    });
  };

  // The kit library lives under the working folder: a kit is deleted there.
  testing::ScratchFolder scratch;
  EditorHarness::Options options;
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  h.host().running.store(0);
  h.wait(2).then(routeAtFoot);
  int cases = 0;
  for (const float scale : {1.0f, 1.5f}) {
    h.then([scale](EditorHarness& e) { e.lastFrame.window->requestScale(scale); }).wait(3);
    const auto& screens = scale == 1.0f ? std::vector<PopupScreen>(std::begin(kPopupGridAtOne), std::end(kPopupGridAtOne))
                                        : std::vector<PopupScreen>(std::begin(kPopupGridAtOneAndHalf), std::end(kPopupGridAtOneAndHalf));
    for (const PopupScreen screen : screens) {
      char name[64];
      std::snprintf(name, sizeof name, "%d x %d at %.1f", screen.width, screen.height, static_cast<double>(scale));
      const std::string where = name;
      testing::resizeWindow(h, screen.width, screen.height);
      h.wait(3).then([screen, where](EditorHarness& e) {
        EXPECT_EQ(e.lastFrame.viewport.w, screen.width) << where;
        EXPECT_FLOAT_EQ(e.lastFrame.scale, ui::currentScale()) << where;
      });

      // The macro destination picker, from the strip at the page's end.
      h.then([](EditorHarness& e) {
        e.view().pageScroll().offset = 1e6f;
        e.view().macrosView().selectedMacro = 0;
      }).wait(2);
      clickText(h, "+ add destination");
      h.wait(3).then([&texts](EditorHarness&) { texts.clear(); }).wait(1).then([&, where](EditorHarness& e) {
        ++cases;
        const ImGuiWindow* popup = newestPopup();
        ASSERT_NE(popup, nullptr) << where << ": the picker opens";
        const ui::Rect shown = popupRect(popup);
        EXPECT_TRUE(inside(shown, popupDisplay(), 0.5f)) << where << ": the picker lies inside the window";
        const MacroParamBrowser& browser = e.view().macrosView().paramBrowser;
        ASSERT_FALSE(browser.rows.empty());
        const std::optional<ui::Rect> title = textBox(browser.title);
        const std::optional<ui::Rect> first = textBox(browser.rows.front().label);
        ASSERT_TRUE(title && first) << where;
        EXPECT_TRUE(inside(*title, shown, 0.5f)) << where << ": the picker's title shows";
        EXPECT_TRUE(inside(*first, shown, 0.5f)) << where << ": its first entry shows";
      });
      if (scale == 1.5f && ((screen.width == 1366 && screen.height == 768) || screen.width == 720)) {
        h.shoot("popups_picker_" + std::to_string(screen.width) + "x" + std::to_string(screen.height) + "_scale150");
      }
      escapeCloses(h, "the picker");

      // A track's right-click menu, its row scrolled into view.
      h.then([](EditorHarness& e) { scrollPageTo(e, page(e).trackRowRect(0), 4); }).wait(2);
      h.click([](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(0)); }, SDL_BUTTON_RIGHT);
      h.wait(3).then([where](EditorHarness&) {
        const ImGuiWindow* popup = newestPopup();
        ASSERT_NE(popup, nullptr) << where << ": the track menu opens";
        EXPECT_TRUE(inside(popupRect(popup), popupDisplay(), 0.5f)) << where << ": the track menu lies inside the window";
      });
      escapeCloses(h, "the track menu");

      // The velocity route's box, from its handle at the tile's right end.
      h.then([](EditorHarness& e) { scrollPageTo(e, page(e).velocity.rect, 4); }).wait(2);
      h.click([](EditorHarness& e) {
        const VelocityTile& v = page(e).velocity;
        return v.routes.empty() ? ImVec2(-100, -100) : testing::pixel(v.handlePos(v.routes[0]));
      }, SDL_BUTTON_RIGHT);
      h.chooseMenuEntry("Type a value...").wait(3).then([where](EditorHarness& e) {
        const ImGuiWindow* box = entryBoxShown();
        ASSERT_NE(box, nullptr) << where << ": the box opens";
        const ui::Rect shown = popupRect(box);
        EXPECT_TRUE(inside(shown, popupDisplay(), 0.5f)) << where << ": the box lies inside the window";
        // At -100 % the handle is at the tile's foot: the box opens over it,
        // clear of the Groove's title row with its hint, where the tile is tall enough.
        const VelocityTile& v = page(e).velocity;
        const float s = ui::currentScale();
        const ImVec2 handle = v.handlePos(v.routes[0]);
        const ui::Rect hintRow = ui::panelTitleRect(page(e).groovePanel);
        if (handle.y - v.rect.y >= ui::numberEntryDrop() + 8 * s && hintRow.y >= 0.0f) {
          EXPECT_LE(shown.y + shown.h, hintRow.y + 0.5f) << where << ": the box covers the Groove's hint";
        }
      });
      if (scale == 1.5f && screen.width == 1366) h.shoot("popups_velocity_entry_1366x768_scale150");
      escapeCloses(h, "the type-a-value box");

      // The kit library, from the kit's name in the header.
      clickText(h, "Demo Kit");
      h.wait(4).then([where](EditorHarness&) {
        const ImGuiWindow* popup = newestPopup();
        ASSERT_NE(popup, nullptr) << where << ": the kit library opens";
        EXPECT_TRUE(inside(popupRect(popup), popupDisplay(), 0.5f)) << where << ": the kit library lies inside the window";
      });
      escapeCloses(h, "the kit library");

      // The main menu, from its glyph at the header's left.
      h.click([](EditorHarness&) {
        const float s = ui::currentScale();
        return ImVec2(std::floor(48 * s), std::floor(43 * s));
      });
      h.wait(3).then([where](EditorHarness&) {
        const ImGuiWindow* popup = newestPopup();
        ASSERT_NE(popup, nullptr) << where << ": the main menu opens";
        EXPECT_TRUE(inside(popupRect(popup), popupDisplay(), 0.5f)) << where << ": the main menu lies inside the window";
      });
      escapeCloses(h, "the main menu");
    }
  }

  // A type-a-value box whose fader leaves the view takes no key: "hit
  // level"'s box, opened at 1024 x 600, is drawn nowhere at 480 x 360.
  float hitLevelBefore = -1.0f, hitLevelAfter = -2.0f;
  h.then([](EditorHarness& e) { e.lastFrame.window->requestScale(1.0f); }).wait(3);
  testing::resizeWindow(h, 1024, 600);
  h.wait(3);
  rightClickHitLevel(h);
  h.wait(3).then([&](EditorHarness& e) {
    EXPECT_NE(entryBoxShown(), nullptr) << "hit level's box opens at 1024 x 600";
    hitLevelBefore = currentSoundParam(e, "exc1_level");
  });
  h.shoot("popups_hit_level_entry_1024x600");
  testing::resizeWindow(h, 480, 360);
  h.wait(3).then([](EditorHarness&) { EXPECT_EQ(entryBoxShown(), nullptr) << "the box shows at 480 x 360"; });
  h.type("0.25").chord(SDL_SCANCODE_RETURN, 0).wait(3).then([&](EditorHarness& e) {
    hitLevelAfter = currentSoundParam(e, "exc1_level");
    EXPECT_EQ(entryBoxShown(), nullptr);
    const SlotFader* fader = drawerFader(e, "hit level");
    EXPECT_TRUE(fader == nullptr || !fader->entry.isOpen()) << "the box unseen is closed";
  });
  h.shoot("popups_hit_level_unseen_480x360");

  // No tooltip over the box being typed in: the pointer rests on "slice"'s
  // fader, whose tooltip shows, until a right-click opens the box there.
  const auto tooltipShowing = [] {
    const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w != nullptr && w->Active;
  };
  h.then([](EditorHarness& e) {
    tm::EditCommand add;
    add.kind = tm::EditKind::AddTrack;
    add.index = static_cast<std::uint32_t>(tm::MachineKind::Sample);
    e.view().applyEdit(add);
    e.view().setCurrentTrack(e.host().project.part.numTracks - 1);
    e.view().benchController().refresh();
  });
  struct SliceScreen {
    float scale;
    int width, height;
  };
  // What each screen saw, read by the steps while the program runs: it outlives the loop.
  struct SliceSeen {
    bool hinted = false, hintedOverBox = false, boxShown = false;
  };
  const SliceScreen sliceScreens[] = {{1.5f, 720, 540}, {1.0f, 1920, 1080}};
  std::array<SliceSeen, std::size(sliceScreens)> sliceSeen{};
  for (std::size_t k = 0; k < std::size(sliceScreens); ++k) {
    const SliceScreen screen = sliceScreens[k];
    char name[64];
    std::snprintf(name, sizeof name, "%d x %d at %.1f", screen.width, screen.height, static_cast<double>(screen.scale));
    const std::string where = name;
    bool& hinted = sliceSeen[k].hinted;
    bool& hintedOverBox = sliceSeen[k].hintedOverBox;
    bool& boxShown = sliceSeen[k].boxShown;
    h.then([screen](EditorHarness& e) { e.lastFrame.window->requestScale(screen.scale); }).wait(3);
    testing::resizeWindow(h, screen.width, screen.height);
    h.wait(3).then([where](EditorHarness& e) {
      const SlotFader* fader = drawerFader(e, "slice");
      ASSERT_NE(fader, nullptr) << where << ": the sample sound lists slice in its drawer";
      scrollPageTo(e, fader->rect, 4);
    }).wait(2);
    const auto onSlice = [](EditorHarness& e) {
      const SlotFader* fader = drawerFader(e, "slice");
      return fader != nullptr ? testing::centreOf(fader->rect) : ImVec2(-100, -100);
    };
    h.pointAt(onSlice);
    for (int i = 0; i < 20; ++i) h.wait(1).then([&hinted, tooltipShowing](EditorHarness&) { hinted |= tooltipShowing(); });
    h.click(onSlice, SDL_BUTTON_RIGHT);
    for (int i = 0; i < 20; ++i)
      h.wait(1).then([&hintedOverBox, &boxShown, tooltipShowing](EditorHarness&) {
        hintedOverBox |= tooltipShowing();
        boxShown = entryBoxShown() != nullptr;
      });
    h.shoot("popups_slice_entry_" + std::to_string(screen.width) + "x" + std::to_string(screen.height));
    h.then([&, where](EditorHarness&) {
      EXPECT_TRUE(hinted) << where << ": the fader explains itself before the box opens";
      EXPECT_TRUE(boxShown) << where << ": the box opens";
      EXPECT_FALSE(hintedOverBox) << where << ": a tooltip is drawn over the box";
    });
    escapeCloses(h, "slice's box");
  }

  // ---- The Samples page's Tags menu with ten tags: at most the room of its
  // side, its last tag reached with the wheel and chosen.
  h.then([](EditorHarness& e) {
    tm::Project& project = e.view().project();
    ASSERT_GE(project.slotCount, 2u);
    for (int t = 0; t < 10; ++t) {
      tm::SampleSlot& slot = project.slots[static_cast<std::size_t>(t / 5)];
      if (t % 5 == 0) slot.tagCount = 0;
      std::snprintf(slot.tags[slot.tagCount], sizeof slot.tags[0], "your tag %02d", t + 1);
      ++slot.tagCount;
    }
    ASSERT_EQ(collectSlotTags(project).back(), "your tag 10") << "the added tags come last in the menu";
  });
  clickText(h, "SAMPLES");
  h.until([](EditorHarness& e) { return e.view().page() == 1; });
  const PopupScreen tagScreens[] = {{480, 360}, {720, 540}};
  for (const PopupScreen screen : tagScreens) {
    const float scale = screen.width == 480 ? 1.0f : 1.5f;
    const std::string name = std::to_string(screen.width) + "x" + std::to_string(screen.height) + (scale > 1.0f ? "_scale150" : "");
    h.then([scale](EditorHarness& e) { e.lastFrame.window->requestScale(scale); }).wait(3);
    testing::resizeWindow(h, screen.width, screen.height);
    h.wait(3).then([](EditorHarness& e) { e.view().samplesScroll().offset = 0.0f; }).wait(2);
    h.click([](EditorHarness& e) { return testing::centreOf(e.view().samplesView().toolbarButton(2)); });
    h.wait(4).then([name, screen](EditorHarness& e) {
      const ImGuiWindow* menu = newestPopup();
      ASSERT_NE(menu, nullptr) << name << ": the Tags menu opens";
      const ui::Rect shown = popupRect(menu);
      const ui::Rect button = e.view().samplesView().toolbarButton(2);
      EXPECT_TRUE(inside(shown, popupDisplay(), 0.5f)) << name << ": the Tags menu lies on the window";
      EXPECT_TRUE(shown.y >= button.y + button.h - 0.5f || shown.y + shown.h <= button.y + 0.5f)
          << name << ": the Tags menu keeps to one side of its button";
      if (screen.width == 720) {
        EXPECT_GT(menu->ScrollMax.y, 0.0f) << name << ": its rows need more than its side, and scroll";
      }
    });
    wheelNewestMenuToItsEnd(h, 40);
    h.wait(2).then([name](EditorHarness&) {
      const ImGuiWindow* menu = newestPopup();
      ASSERT_NE(menu, nullptr) << name << ": the wheel keeps the menu open";
      EXPECT_FLOAT_EQ(menu->Scroll.y, menu->ScrollMax.y) << name << ": the wheel takes the menu to its end";
    });
    h.shoot("popups_tags_" + name);
    h.chooseMenuEntry("your tag 10").then([name](EditorHarness& e) {
      EXPECT_EQ(e.view().samplesView().tagFilter(), "your tag 10") << name << ": the last tag is chosen";
      EXPECT_EQ(newestPopup(), nullptr) << name;
    });
    // Opened again, the menu starts at its top: "All" is at hand.
    h.click([](EditorHarness& e) { return testing::centreOf(e.view().samplesView().toolbarButton(2)); });
    h.wait(3).chooseMenuEntry("All").then([name](EditorHarness& e) {
      EXPECT_EQ(e.view().samplesView().tagFilter(), "") << name;
    });
  }

  // ---- The kit Save popup follows the kit box through resizes (at 150 %).
  auto followsKitBox = [](EditorHarness& h, const std::string& where) {
    h.wait(4).then([where](EditorHarness& e) {
      const ImGuiWindow* popup = newestPopup();
      ASSERT_NE(popup, nullptr) << where << ": the Save popup is open";
      const ui::Rect shown = popupRect(popup);
      const ui::Rect box = e.view().headerBar().kitBox();
      EXPECT_TRUE(inside(shown, popupDisplay(), 0.5f)) << where;
      EXPECT_NEAR(shown.x, box.x, 1.0f) << where << ": under the kit box";
      EXPECT_NEAR(shown.y, box.y + box.h + 4 * ui::currentScale(), 1.0f) << where << ": just under the kit box";
    });
  };
  testing::resizeWindow(h, 720, 540);
  h.wait(3).chord(SDL_SCANCODE_S, KMOD_CTRL);
  followsKitBox(h, "720 x 540 at 1.5");
  testing::resizeWindow(h, 1366, 768);
  followsKitBox(h, "resized to 1366 x 768");
  h.shoot("popups_kit_save_1366x768_scale150");
  testing::resizeWindow(h, 720, 540);
  followsKitBox(h, "back at 720 x 540");
  h.shoot("popups_kit_save_720x540_scale150");
  escapeCloses(h, "the Save popup");

  // ---- Escape with the pointer resting on "Choke group": first its submenu
  // closes (and stays closed), then the menu.
  clickText(h, "BENCH");
  h.until([](EditorHarness& e) { return e.view().page() == 0; });
  testing::resizeWindow(h, 1366, 768);
  h.wait(3).then([](EditorHarness& e) { scrollPageTo(e, page(e).trackRowRect(0), 4); }).wait(2);
  h.click([](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(0)); }, SDL_BUTTON_RIGHT);
  h.wait(3).pointAtMenuEntry("Choke group").wait(3).then([](EditorHarness&) {
    ASSERT_EQ(openPopups(), 2) << "the pointer on Choke group opens its submenu";
    EXPECT_TRUE(newestIsSubmenu());
  });
  h.chord(SDL_SCANCODE_ESCAPE, 0).wait(6).then([](EditorHarness&) {
    EXPECT_EQ(openPopups(), 1) << "the first Escape closes the submenu, and it stays closed under the pointer";
    EXPECT_FALSE(newestIsSubmenu());
  });
  h.shoot("popups_choke_escaped_1366x768_scale150");
  h.chord(SDL_SCANCODE_ESCAPE, 0).wait(3).then([](EditorHarness&) {
    EXPECT_EQ(openPopups(), 0) << "the second Escape closes the menu";
    EXPECT_FALSE(anyPopupDrawn());
  });

  // ---- A track menu opened at 1920 x 1080, its submenu open, is gone after a resize to 480 x 360.
  h.then([](EditorHarness& e) { e.lastFrame.window->requestScale(1.0f); }).wait(3);
  testing::resizeWindow(h, 1920, 1080);
  h.wait(3).then([](EditorHarness& e) { scrollPageTo(e, page(e).trackRowRect(0), 4); }).wait(2);
  h.click([](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(0)); }, SDL_BUTTON_RIGHT);
  h.wait(3).pointAtMenuEntry("Choke group").wait(3).then([](EditorHarness&) {
    ASSERT_EQ(openPopups(), 2) << "the track menu and its Choke submenu at 1920 x 1080";
  });
  testing::resizeWindow(h, 480, 360);
  h.wait(3).then([](EditorHarness& e) {
    EXPECT_EQ(e.lastFrame.viewport.w, 480);
    EXPECT_EQ(openPopups(), 0) << "the resize closes the menu with its submenu";
    EXPECT_FALSE(anyPopupDrawn()) << "nothing of the menu keeps drawing";
  });
  h.shoot("popups_track_menu_gone_480x360");

  // ---- At 480 x 360, "hit level"'s box goes with its fader when the wheel
  // scrolls the page, and is gone once the fader has left: "0.1" + Enter
  // reaches nothing.
  bool wheelBoxOpened = false, wheelFaderLeft = false, wheelBoxDrawn = true;
  float wheelBefore = -1.0f, wheelAfter = -2.0f;
  h.then([](EditorHarness& e) {
    e.view().setCurrentTrack(0);
    e.view().benchController().refresh();
  }).wait(2);
  rightClickHitLevel(h);
  h.wait(3).then([&](EditorHarness& e) {
    wheelBoxOpened = entryBoxShown() != nullptr;
    wheelBefore = currentSoundParam(e, "exc1_level");
  });
  h.pointAt([](EditorHarness& e) {
    const ui::Rect region = e.view().pageScroll().region;
    return ImVec2(std::floor(region.x + region.w * 0.5f), std::floor(region.y + region.h * 0.8f));
  });
  h.until([notches = 0](EditorHarness& e) mutable {
    const SlotFader* fader = drawerFader(e, "hit level");
    if (fader == nullptr || fader->rect.y + fader->rect.h <= e.view().pageScroll().region.y || ++notches > 12) return true;
    testing::pushWheelNotch(e, -1.0f);
    return false;
  });
  h.wait(2).then([&](EditorHarness& e) {
    const SlotFader* fader = drawerFader(e, "hit level");
    wheelFaderLeft = fader != nullptr && fader->rect.y + fader->rect.h <= e.view().pageScroll().region.y;
    wheelBoxDrawn = entryBoxShown() != nullptr;
  });
  h.shoot("popups_hit_level_scrolled_away_480x360");
  h.type("0.1").chord(SDL_SCANCODE_RETURN, 0).wait(3).then([&](EditorHarness& e) {
    wheelAfter = currentSoundParam(e, "exc1_level");
  });

  // ---- At the least window at both scales (one change of scale each):
  // the HIT preset menu, its columns one under another with every row whole,
  // the wheel taking it to its last preset, which is chosen; then "Delete
  // kit" and "Unsaved changes", each opened at 1024 x 600 and the window then
  // made that small: centred on it again, both buttons on it, Keep pressed at
  // 100 % and the destructive button at 150 %. Discard closes the program, so
  // it comes last.
  const auto dialogButton = [&texts](const char* label) -> std::optional<ui::Rect> {
    const ImGuiWindow* modal = newestModal();
    if (modal == nullptr) return std::nullopt;
    for (auto t = texts.rbegin(); t != texts.rend(); ++t)
      if (t->shown == label && inside(t->box, popupRect(modal), 0.5f)) return t->box;
    return std::nullopt;
  };
  const auto dialogOnWindow = [&texts, dialogButton](EditorHarness& h, const char* accept, const std::string& where) {
    h.then([&texts](EditorHarness&) { texts.clear(); }).wait(2).then([dialogButton, accept, where](EditorHarness&) {
      const ImGuiWindow* modal = newestModal();
      ASSERT_NE(modal, nullptr) << where << ": the dialog is open";
      const ui::Rect shown = popupRect(modal);
      EXPECT_TRUE(inside(shown, popupDisplay(), 0.5f)) << where << ": the dialog lies on the window";
      EXPECT_NEAR(shown.x + shown.w * 0.5f, popupDisplay().w * 0.5f, 1.0f) << where << ": centred";
      for (const char* label : {accept, "Keep"}) {
        const std::optional<ui::Rect> b = dialogButton(label);
        EXPECT_TRUE(b && inside(*b, popupDisplay(), 0.5f)) << where << ": " << label << " lies on the window";
      }
    });
  };
  const auto pressDialogButton = [&texts, dialogButton](EditorHarness& h, const char* label) {
    h.then([&texts](EditorHarness&) { texts.clear(); }).wait(1).click([dialogButton, label](EditorHarness&) {
      const std::optional<ui::Rect> b = dialogButton(label);
      return b ? testing::centreOf(*b) : ImVec2(-100, -100);
    });
  };
  struct Least {
    float scale;
    int width, height;
  };
  const Least leastScreens[] = {{1.0f, 480, 360}, {1.5f, 720, 540}};
  const std::filesystem::path kitFile = scratch.path() / "kits" / "popup_test.kit.tavi";
  bool kitKept = false, kitDeleted = false, discardPressed = false, stayedOpen = false;
  h.then([kitFile](EditorHarness& e) {
    tm::setKitName(e.view().project().part, "Popup Test Kit");
    std::filesystem::create_directories(kitFile.parent_path());
    std::string error;
    ASSERT_TRUE(tm::saveKitFile(kitFile.string(), e.view().project().part, &error)) << error;
  });
  for (const Least least : leastScreens) {
    const bool last = least.scale != 1.0f;
    char size[64];
    std::snprintf(size, sizeof size, "%d x %d at %.1f", least.width, least.height, static_cast<double>(least.scale));
    const std::string name = size;
    const std::string shot = std::to_string(least.width) + "x" + std::to_string(least.height);
    h.then([least](EditorHarness& e) { e.lastFrame.window->requestScale(least.scale); }).wait(3);

    // The HIT preset menu.
    auto lastPreset = std::make_shared<std::string>();
    testing::resizeWindow(h, least.width, least.height);
    h.wait(3).then([](EditorHarness& e) { scrollPageTo(e, hitBrowser(e).frame, 4); }).wait(2);
    h.click([](EditorHarness& e) {
      const ui::Rect f = hitBrowser(e).frame;
      const float s = ui::currentScale();
      return ImVec2(std::floor(f.x + f.w - 14 * s), std::floor(f.y + 10 * s));
    });
    h.wait(4).then([name, lastPreset](EditorHarness& e) {
      const ImGuiWindow* menu = newestPopup();
      ASSERT_NE(menu, nullptr) << name << ": the HIT preset menu opens";
      ASSERT_FALSE(hitBrowser(e).presets.empty());
      *lastPreset = hitBrowser(e).presets.back().name;
      EXPECT_TRUE(inside(popupRect(menu), popupDisplay(), 0.5f)) << name << ": the preset menu lies on the window";
      EXPECT_LE(menu->ContentSizeIdeal.x + 2 * menu->WindowPadding.x, menu->Size.x + 0.5f)
          << name << ": a column of presets is cut at the menu's right edge";
      EXPECT_EQ(menu->ScrollMax.x, 0.0f) << name;
    });
    wheelNewestMenuToItsEnd(h, 80);
    // The last row, at the foot of the scrolled menu: hovered, it is the last preset.
    h.pointAt([](EditorHarness&) {
      const ImGuiWindow* menu = newestPopup();
      if (menu == nullptr) return ImVec2(-100, -100);
      const float s = ui::currentScale();
      return ImVec2(std::floor(menu->Pos.x + menu->Size.x * 0.3f), std::floor(menu->Pos.y + menu->Size.y - 12 * s));
    });
    h.wait(2).then([name, lastPreset](EditorHarness& e) {
      const ImGuiWindow* menu = newestPopup();
      ASSERT_NE(menu, nullptr) << name;
      EXPECT_FLOAT_EQ(menu->Scroll.y, menu->ScrollMax.y) << name << ": the wheel takes the menu to its end";
      EXPECT_EQ(ImGui::GetCurrentContext()->HoveredId, ImHashStr(lastPreset->c_str(), 0, menu->ID))
          << name << ": the pointer is on the last preset, " << *lastPreset;
      e.takeCommands();
    });
    h.shoot("popups_hit_presets_" + shot);
    h.click([](EditorHarness&) { return ImGui::GetIO().MousePos; });
    h.wait(2).then([name](EditorHarness& e) {
      EXPECT_FALSE(e.takeCommands().empty()) << name << ": the last preset was applied";
      EXPECT_EQ(newestPopup(), nullptr) << name;
    });

    // "Delete kit", over the kit library, for the kit written above.
    testing::resizeWindow(h, 1024, 600);
    h.wait(3).then([](EditorHarness& e) { e.view().kitBrowser().openBrowser(); }).wait(4);
    h.click([](EditorHarness&) {
      const ui::Rect c = testing::topPopupContent();
      const float s = ui::currentScale();
      return ImVec2(std::floor(c.x + 35 * s), std::floor(c.y + c.h - 13 * s));
    });
    h.until([](EditorHarness&) { return EditorHarness::openModal() == "kits.delete"; });
    testing::resizeWindow(h, least.width, least.height);
    h.wait(3);
    dialogOnWindow(h, "Delete", "Delete kit, 1024 x 600 to " + name);
    h.shoot("popups_delete_kit_" + shot);
    pressDialogButton(h, last ? "Delete" : "Keep");
    h.wait(3).then([&kitKept, &kitDeleted, kitFile, last](EditorHarness&) {
      EXPECT_EQ(newestModal(), nullptr);
      (last ? kitDeleted : kitKept) = last != std::filesystem::exists(kitFile);
    });
    escapeCloses(h, "the kit library");

    // "Unsaved changes", asked by the window's close.
    testing::resizeWindow(h, 1024, 600);
    h.wait(3).then([](EditorHarness& e) { ASSERT_TRUE(e.view().unsaved()); });
    h.windowManagerClose();
    h.until([](EditorHarness&) { return EditorHarness::openModal() == "tavi.close.discard"; });
    testing::resizeWindow(h, least.width, least.height);
    h.wait(3);
    dialogOnWindow(h, "Discard", "Unsaved changes, 1024 x 600 to " + name);
    h.shoot("popups_unsaved_changes_" + shot);
    if (!last) {
      pressDialogButton(h, "Keep");
      h.wait(3).then([](EditorHarness&) { EXPECT_EQ(newestModal(), nullptr) << "Keep answers the question"; });
    } else {
      h.then([&discardPressed](EditorHarness&) { discardPressed = true; });
      pressDialogButton(h, "Discard");
      h.wait(60).then([&stayedOpen](EditorHarness&) { stayedOpen = true; });
    }
  }

  EXPECT_EQ(h.run(6000), 0);
  EXPECT_TRUE(discardPressed) << "the script reached Discard";
  EXPECT_FALSE(stayedOpen) << "Discard left the window open";
  EXPECT_EQ(cases, 13);
  EXPECT_NE(hitLevelBefore, 0.25f);
  EXPECT_EQ(hitLevelAfter, hitLevelBefore) << "typing reached a box nobody sees";
  EXPECT_TRUE(wheelBoxOpened) << "hit level's box opens at 480 x 360";
  EXPECT_TRUE(wheelFaderLeft) << "the wheel scrolls hit level out of the page's view";
  EXPECT_FALSE(wheelBoxDrawn) << "the box stays drawn after its fader left";
  EXPECT_EQ(wheelAfter, wheelBefore) << "0.1 reached hit level scrolled out of sight";
  EXPECT_TRUE(kitKept) << "Keep leaves the kit's file";
  EXPECT_TRUE(kitDeleted) << "Delete removes the kit's file at 720 x 540";
  ui::setTextProbe({});
}

}  // namespace
}  // namespace tavi
