// The hit the bench names, in the program's window: whatever takes the
// selected hit away, the hits card's title and the groove's frame go back to
// the sound, and the next drag edits the sound, as the saved project shows.
// And an undo pressed while a drag is held takes what it took for good.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/param_catalogue.h"
#include "storage/json/json_value.h"
#include "tests/documents/project_file_support.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/temp_files.h"

namespace tavi {
namespace hit_selection {

using testing::EditorHarness;
using testing::page;
using Where = EditorHarness::Where;
using Gesture = std::function<void(EditorHarness&)>;

// A tenth of a second a frame on the editor's clock, whatever the renderer's pace.
EditorHarness::Options steadyClock() {
  EditorHarness::Options o;
  o.frameSeconds = 0.1;
  return o;
}

Where cell(int step) {
  return [step](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(step)); };
}

Where trackRow(int track) {
  return [track](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(track)); };
}

// Below the macro faders, where no tooltip comes up to cover the groove.
Where awayFromTheGroove() {
  return [](EditorHarness& e) {
    const ui::Rect m = e.view().macrosCard();
    return testing::pixel(ImVec2(m.x + m.w / 2, m.y + m.h - 8));
  };
}

Where bleed() {
  return [](EditorHarness& e) { return testing::centreOf(page(e).anatomy.bleedStrip()); };
}

// The header's "next kit" arrow: the kit box ends in previous, next and save,
// 24 px each with 4 px between them.
Where nextKit() {
  return [](EditorHarness& e) {
    const ui::Rect box = e.view().headerBar().kitBox();
    return testing::pixel(ImVec2(box.x + box.w - 24 - 4 - 12, box.y + box.h / 2));
  };
}

EditorHarness& undoKey(EditorHarness& h) { return h.chord(SDL_SCANCODE_Z, KMOD_CTRL); }

// The selected cell's frame and number are drawn in this light green, and
// nothing else of a cell is.
bool selectionGreen(const unsigned char* p) {
  return std::abs(p[0] - 0xA4) <= 24 && std::abs(p[1] - 0xD1) <= 24 && std::abs(p[2] - 0x65) <= 24;
}

// Pixels of the selection's green on a cell's frame and on its number under it.
int framePixels(EditorHarness& e, int step) {
  const ui::Rect c = page(e).groove.cellRect(step);
  const ui::testing::Screenshot& shot = e.lastShot;
  int n = 0;
  for (int y = static_cast<int>(c.y) - 3; y < static_cast<int>(c.y + c.h) + 16; ++y)
    for (int x = static_cast<int>(c.x) - 3; x < static_cast<int>(c.x + c.w) + 3; ++x)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && selectionGreen(shot.at(x, y))) ++n;
  return n;
}

// Whether any object in the document has a member of this name.
bool hasMember(const tm::JsonValue& v, const std::string& key) {
  for (const tm::JsonMember& m : v.members)
    if (m.key == key || hasMember(m.value, key)) return true;
  for (const tm::JsonValue& item : v.items)
    if (hasMember(item, key)) return true;
  return false;
}

// A sound of the saved project's state, found by its name.
const tm::JsonValue* savedSound(const tm::JsonValue& document, const std::string& name) {
  const tm::JsonValue* state = tm::findJsonMember(document, "state");
  const tm::JsonValue* sounds = state != nullptr ? tm::findJsonMember(*state, "sounds") : nullptr;
  if (sounds == nullptr) return nullptr;
  for (const tm::JsonMember& m : sounds->members) {
    const tm::JsonValue* n = tm::findJsonMember(m.value, "name");
    if (n != nullptr && n->text == name) return &m.value;
  }
  return nullptr;
}

tm::JsonValue savedProject(EditorHarness& e, const std::filesystem::path& file) {
  e.view().saveProject(file);
  return tm::testing::parseBytes(tm::testing::readFileBytes(file.string()));
}

// The pointer's left button, pressed or let go where the pointer is.
void pushLeftButton(EditorHarness& e, bool down, ImVec2 at) {
  // A press of its own, never the second half of a double-click.
  if (down) ImGui::GetIO().MouseClickedTime[ImGuiMouseButton_Left] = -FLT_MAX;
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = SDL_GetWindowID(e.window());
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  ev.button.x = static_cast<Sint32>(std::lround(at.x));
  ev.button.y = static_cast<Sint32>(std::lround(at.y));
  SDL_PushEvent(&ev);
}

// A drag whose button stays down while `held` runs its gestures (keys),
// half of its move before them and half after.
void dragAround(EditorHarness& h, Where where, float dy, const Gesture& held) {
  auto at = std::make_shared<ImVec2>();
  h.pointAt([where, at](EditorHarness& e) { return *at = where(e); });
  h.then([at](EditorHarness& e) { pushLeftButton(e, true, *at); }).wait(2);
  h.pointAt([at, dy](EditorHarness&) { return ImVec2(at->x, at->y + dy / 2); });
  held(h);
  h.pointAt([at, dy](EditorHarness&) { return ImVec2(at->x, at->y + dy); });
  h.then([at, dy](EditorHarness& e) { pushLeftButton(e, false, ImVec2(at->x, at->y + dy)); }).wait(3);
}

// One way for the selected hit to go: gestures that leave a hit selected,
// then those that take it away.
struct Route {
  std::string name;
  std::string selected;  // the title with the hit selected
  int step;              // the hit's step
  Gesture select, route;
  std::string base;  // the title once the hit went: the sound's name and "base"
};

// What one route left on the screen and in the saved project.
struct Seen {
  std::string titleSelected, title;
  int framedSelected = 0, framed = -1, grooveStep = 99, contextStep = 99;
  float bleedBefore = -1.0f;
  double bleedSaved = -1.0;
  bool soundSaved = false, bleedLocked = true;
};

TEST(HitSelectionWindow, WhereverTheSelectedHitGoesTheBenchNamesTheSoundAndEditsIt) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  tm::testing::TempFolder folder;
  const auto firstSave = folder.path() / "kit_switched.project.tavi";
  const auto clickCell = [](int step, int button = SDL_BUTTON_LEFT) -> Gesture {
    return [step, button](EditorHarness& h) { h.click(cell(step), button); };
  };
  // A track's row clicked, then one of its hits.
  const auto selectHit = [](int track, int step) -> Gesture {
    return [track, step](EditorHarness& h) { h.click(trackRow(track)).click(cell(step)); };
  };
  // The demo's groove is as it came, so the first built-in kit brings its
  // own: the third sound, Hats, plays 2 6 10 14, where the demo's closed hat
  // plays every even step. Then, in that kit: Kick 0 4 8 12, Clap 4 12,
  // Reese 0 8, Stab nothing, Cowbell 6 14.
  const std::vector<Route> routes = {
      {"a kit switch", "Closed hat / hit 1", 0, selectHit(2, 0), [](EditorHarness& h) { h.click(nextKit()).wait(2); },
       "Hats / base"},
      {"ten hits and ten undos", "Stab / hit 10", 9,
       [](EditorHarness& h) {
         h.click(trackRow(4));
         for (int i = 0; i < 10; ++i) h.click(cell(i));
       },
       [](EditorHarness& h) {
         for (int i = 0; i < 10; ++i) undoKey(h);
       },
       "Stab / base"},
      // The removal undone with no hit selected, the hit selected, and the
      // removal redone.
      {"a redo", "Cowbell / hit 7", 6,
       [&](EditorHarness& h) {
         h.click(trackRow(5));
         clickCell(6, SDL_BUTTON_RIGHT)(h);
         undoKey(h);
         clickCell(6)(h);
       },
       [](EditorHarness& h) { h.chord(SDL_SCANCODE_Z, KMOD_CTRL | KMOD_SHIFT); }, "Cowbell / base"},
      {"a right-click", "Reese / hit 9", 8, selectHit(3, 8), clickCell(8, SDL_BUTTON_RIGHT), "Reese / base"},
      {"Delete", "Clap / hit 13", 12, selectHit(1, 12), [](EditorHarness& h) { h.chord(SDL_SCANCODE_DELETE, 0); },
       "Clap / base"},
      // Stab's empty steps, copied with no hit selected, pasted over the kick's.
      {"a track paste", "Kick / hit 1", 0,
       [](EditorHarness& h) {
         h.click(trackRow(4)).chord(SDL_SCANCODE_C, KMOD_CTRL);
         h.click(trackRow(0)).click(cell(0));
       },
       [](EditorHarness& h) { h.chord(SDL_SCANCODE_V, KMOD_CTRL); }, "Kick / base"},
      // Guards: these went back to the sound already.
      {"an open", "Hats / hit 3", 2, selectHit(2, 2),
       [&](EditorHarness& h) { h.then([&](EditorHarness& e) { e.view().openProject(firstSave); }).wait(2); },
       "Kick / base"},
      {"a track removed", "Cowbell / hit 15", 14, selectHit(5, 14),
       [](EditorHarness& h) { h.click(trackRow(5), SDL_BUTTON_RIGHT).chooseMenuEntry("Remove track"); },
       "Stab / base"},
  };

  EditorHarness h(steadyClock());
  h.host().running.store(0);
  std::vector<Seen> seen(routes.size());
  h.wait(3);
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const Route& r = routes[i];
    Seen& s = seen[i];
    const std::string shot = "hit_selection_" + std::to_string(i);
    r.select(h);
    // The frame as a selected hit has it, once, for the pixels' sake.
    if (i == 0) h.shoot(shot + "_selected");
    h.then([&, i](EditorHarness& e) {
      s.titleSelected = std::string(page(e).hitsCardTitle());
      s.framedSelected = i == 0 ? framePixels(e, r.step) : -1;
    });
    r.route(h);
    h.pointAt(awayFromTheGroove()).shoot(shot + "_gone").then([&](EditorHarness& e) {
      s.title = std::string(page(e).hitsCardTitle());
      s.framed = framePixels(e, r.step);
      s.grooveStep = page(e).groove.selectedStep;
      s.contextStep = e.view().currentStep();
      const tm::Part& part = e.host().project.part;
      const tm::Track& track = part.tracks[static_cast<std::size_t>(e.view().currentTrack())];
      const tm::Sound& sound = part.sounds[static_cast<std::size_t>(track.soundIndex)];
      s.bleedBefore = sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Drum, "bleed"))];
    });
    // Down the strip: less bleed.
    h.drag(bleed(), 0, 12, 4).then([&, i](EditorHarness& e) {
      const tm::JsonValue saved = savedProject(e, i == 0 ? firstSave : folder.path() / "route.project.tavi");
      const tm::JsonValue* sound = savedSound(saved, r.base.substr(0, r.base.find(" / ")));
      s.soundSaved = sound != nullptr;
      const tm::JsonValue* params = sound != nullptr ? tm::findJsonMember(*sound, "params") : nullptr;
      const tm::JsonValue* value = params != nullptr ? tm::findJsonMember(*params, "bleed") : nullptr;
      if (value != nullptr) s.bleedSaved = value->number;
      const tm::JsonValue* audition = tm::findJsonMember(saved, "audition");
      s.bleedLocked = audition == nullptr || hasMember(*audition, "bleed");
    });
  }
  EXPECT_EQ(h.run(3000), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_GT(seen[0].framedSelected, 20) << "a selected hit is framed";
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const Route& r = routes[i];
    const Seen& s = seen[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(s.titleSelected, r.selected) << "the route starts from its hit selected";
    EXPECT_EQ(s.title, r.base);
    EXPECT_EQ(s.framed, 0) << "no cell framed";
    EXPECT_EQ(s.grooveStep, -1);
    EXPECT_EQ(s.contextStep, -1);
    EXPECT_TRUE(s.soundSaved);
    EXPECT_GT(s.bleedBefore, 0.2f) << "room to drag down";
    EXPECT_LT(s.bleedSaved, s.bleedBefore - 0.05) << "the drag changed the sound";
    EXPECT_FALSE(s.bleedLocked) << "and locked no hit";
  }
}

// Ctrl+Z pressed with the button held: the undo takes the drag's own step
// and what came before it, and nothing the drag does before its release
// writes back what the undo took.
TEST(HitSelectionWindow, AnUndoPressedDuringADragTakesWhatItTookForGood) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  tm::testing::TempFolder folder;
  EditorHarness h(steadyClock());
  h.host().running.store(0);
  const tm::Sound& kick = h.host().project.part.sounds[0];
  const auto bleedOf = [](const tm::Sound& s) {
    return s.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Drum, "bleed"))];
  };
  const float kickBleed = bleedOf(kick);
  int routesShown = -1, routesHeld = -1;
  tm::JsonValue routeSave, bleedSave;
  float bleedHeld = -1.0f;
  h.wait(3).then([&](EditorHarness& e) {
    // A velocity route of the body's decay, as the tile's menu adds it: an undo step of its own.
    const auto decay = static_cast<std::uint32_t>(tm::paramIndexById(tm::MachineKind::Drum, "res_decay"));
    testing::sendEdit(e, tm::EditKind::VelocityRoute, 0, decay, 0.5f);
    e.view().benchController().refresh();
  });
  h.wait(2).then([&](EditorHarness& e) { routesShown = static_cast<int>(page(e).velocity.routes.size()); });
  // The route's handle dragged up, with two undos while it is held.
  dragAround(h, [](EditorHarness& e) { return testing::pixel(page(e).velocity.routeHandle(0)); }, -16,
             [&](EditorHarness& x) {
               undoKey(undoKey(x)).then([&](EditorHarness&) { routesHeld = kick.velDestCount; });
             });
  h.then([&](EditorHarness& e) { routeSave = savedProject(e, folder.path() / "route.project.tavi"); });
  // The bleed dragged down, with one undo while it is held.
  dragAround(h, bleed(), 16, [&](EditorHarness& x) {
    undoKey(x).then([&](EditorHarness&) { bleedHeld = bleedOf(kick); });
  });
  h.then([&](EditorHarness& e) { bleedSave = savedProject(e, folder.path() / "bleed.project.tavi"); });
  h.shoot("hit_selection_undone_during_drags");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(routesShown, 1);
  EXPECT_EQ(routesHeld, 1) << "the drag holds the route until its release";
  const tm::JsonValue* sound = savedSound(routeSave, "Kick");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(tm::findJsonMember(*sound, "velocity"), nullptr) << "the save holds no route";
  EXPECT_LT(bleedHeld, kickBleed) << "the held drag had moved the bleed";
  sound = savedSound(bleedSave, "Kick");
  ASSERT_NE(sound, nullptr);
  const tm::JsonValue* params = tm::findJsonMember(*sound, "params");
  const tm::JsonValue* saved = params != nullptr ? tm::findJsonMember(*params, "bleed") : nullptr;
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->number, kickBleed) << "the undone bleed stays undone";
  EXPECT_EQ(bleedOf(kick), kickBleed);
  EXPECT_EQ(kick.velDestCount, 0);
}

}  // namespace hit_selection
}  // namespace tavi
