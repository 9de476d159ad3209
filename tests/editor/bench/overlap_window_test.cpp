// Press targets that lie on one another in the program's window, at a
// laptop's screen at 150 % and at 960x768: first named ones (the six
// velocity routes that "Add life" gives the kick, AMP's corners on one
// another and under the seconds/tempo pill, the bleed beside the "+ second
// hit" button, a wavetable body's decay half under its model box), then every
// pair that the targets the views lay out show, with each handle at both
// ends of its range. A handle pressed at its visible centre and moved a
// little moves that handle alone; the other control, pressed where no
// handle's disc covers it, does what it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/kits/builtin_kits.h"
#include "documents/kits/kit_apply.h"
#include "editor/common/bench_colours.h"
#include "engine/param_catalogue.h"
#include "ui/widgets/press_targets.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/window_screens.h"

namespace tavi::overlaps {
namespace {

using testing::EditorHarness;
using testing::page;
using testing::scrollPageTo;
using testing::sendEdit;
using testing::showTrack;

constexpr int kKick = 0;
// Presses closer than this (Dear ImGui's 6 px and a margin) in a short time
// make a double click.
constexpr float kNearPress = 8.0f;
constexpr std::uint32_t kAddLife = 5;  // the track menu's "Add life"

// The track the presses are on: the kick, then the wavetable track of a kit.
int shownTrack = kKick;

tm::Sound& sound(EditorHarness& e) {
  tm::Part& part = e.host().project.part;
  return part.sounds[static_cast<std::size_t>(part.tracks[shownTrack].soundIndex)];
}

int paramOf(EditorHarness& e, const char* id) { return tm::paramIndexById(sound(e).machine, id); }

struct Before {
  tm::Sound sound;
  tm::Track track;
};

Before snapshot(EditorHarness& e) { return {sound(e), e.host().project.part.tracks[shownTrack]}; }

// What a press changed: the sound's parameters and routes, by name, and the
// track (its LFOs) as one.
std::vector<std::string> changes(EditorHarness& e, const Before& before) {
  const tm::Sound& now = sound(e);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < now.params.size(); ++i)
    if (now.params[i] != before.sound.params[i]) out.push_back("param " + std::to_string(i));
  for (std::size_t i = 0; i < now.velDests.size(); ++i)
    if (now.velDests[i].depth != before.sound.velDests[i].depth || now.velDests[i].param != before.sound.velDests[i].param)
      out.push_back("route " + std::to_string(before.sound.velDests[i].param));
  if (std::memcmp(&e.host().project.part.tracks[shownTrack], &before.track, sizeof(tm::Track)) != 0)
    out.push_back("track");
  return out;
}

struct Target {
  std::string name;
  std::function<void(EditorHarness&)> show;
  std::function<ImVec2(EditorHarness&)> at;     // where it shows, found after the scroll
  ImVec2 move;                                  // moved by this much (0, 0: a click)
  std::function<std::vector<std::string>(EditorHarness&)> expected;  // what it changes
  std::vector<std::uint32_t> colours = {};  // a handle looked at: what its centre may show (0xAARRGGBB)
};

struct Result {
  std::string name;
  std::vector<std::string> expected;
  ImVec2 at;
  std::vector<std::string> changed;
  std::size_t undoBefore = 0, undoAfter = 0;
  std::optional<std::string> otherColour = {};  // what its centre showed, when not its own colour
};

std::string route(EditorHarness& e, int i) {
  return "route " + std::to_string(sound(e).velDests[static_cast<std::size_t>(i)].param);
}
std::string param(EditorHarness& e, const char* id) { return "param " + std::to_string(paramOf(e, id)); }

void chainOf(EditorHarness& e) { scrollPageTo(e, page(e).chain.amp.rect); }

// Finds, on the tile as last drawn, the first filter's cutoff that puts its
// corner at its pill's middle across and the second filter's (a low-pass
// below it) that brings the corner down to the pill's middle, and edits the
// sound so. The tile's handles answer where values put them.
void putCornerOnPill(EditorHarness& e) {
  FilterTile& f = page(e).chain.filter;
  f.filters[0] = {1000.0f, 0.0f, 0};
  f.filters[1] = {100.0f, 0.0f, 0};
  const ui::Rect pill = f.typePill(0);
  // Each position moves one way with its cutoff, on a logarithmic axis.
  const auto solve = [](float& hz, const std::function<float()>& at, float target, bool rising) {
    float lo = std::log(20.0f), hi = std::log(FilterTile::kOffHz - 1);
    for (int i = 0; i < 40; ++i) {
      hz = std::exp((lo + hi) / 2);
      ((at() < target) == rising ? lo : hi) = std::log(hz);
    }
  };
  solve(f.filters[0].cutoff, [&f] { return f.handleAt(0).x; }, pill.x + pill.w / 2, true);
  solve(f.filters[1].cutoff, [&f] { return f.handleAt(0).y; }, pill.y + pill.h / 2, false);
  for (const auto& [id, v] : {std::pair<const char*, float>{"flt_cutoff", f.filters[0].cutoff}, {"flt_reso", 0.0f},
                              {"flt_type", 0.0f}, {"flt2_cutoff", f.filters[1].cutoff}, {"flt2_reso", 0.0f},
                              {"flt2_type", 0.0f}})
    sendEdit(e, tm::EditKind::SoundParam, static_cast<std::uint32_t>(shownTrack),
             static_cast<std::uint32_t>(paramOf(e, id)), v);
  e.view().benchController().refresh();
}

std::vector<Target> targets(float s) {
  std::vector<Target> t;
  const auto velocity = [](EditorHarness& e) { scrollPageTo(e, page(e).velocity.rect); };
  const auto chain = chainOf;
  const auto anatomy = [](EditorHarness& e) { scrollPageTo(e, page(e).anatomy.bleedStrip()); };
  for (int i = 0; i < 6; ++i)
    t.push_back({"velocity route " + std::to_string(i), velocity,
                 [i](EditorHarness& e) { return testing::pixel(page(e).velocity.routeHandle(i)); }, ImVec2(0, -4 * s),
                 [i](EditorHarness& e) { return std::vector<std::string>{route(e, i)}; }});
  t.push_back({"amp hold corner, on the attack's", chain,
               [](EditorHarness& e) { return testing::pixel(page(e).chain.amp.handleAt(1)); }, ImVec2(6 * s, 0),
               [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_hold")}; }});
  t.push_back({"amp attack corner, under the hold's", chain,
               [](EditorHarness& e) { return testing::pixel(page(e).chain.amp.handleAt(0)); }, ImVec2(6 * s, 0),
               [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_attack")}; }});
  t.push_back({"amp decay corner, under the pill", chain,
               [](EditorHarness& e) { return testing::pixel(page(e).chain.amp.handleAt(2)); }, ImVec2(-6 * s, 0),
               [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_decay")}; },
               {bench::kAccent, bench::kLightGreen, bench::kBrightText}});
  t.push_back({"the pill, left of the decay corner", chain,
               [s](EditorHarness& e) {
                 const ui::Rect p = page(e).chain.amp.syncPill();
                 return testing::pixel(ImVec2(p.x + 4 * s, p.y + p.h / 2));
               },
               ImVec2(0, 0), [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_sync")}; }});
  // The first filter's corner on its type pill: the corner at the pill's
  // middle across, brought down onto it by the second filter, a low-pass
  // below it. The corner is drawn over the pill and takes the press there.
  t.push_back({"filter corner, on its type pill",
               [](EditorHarness& e) {
                 // Both filters on, so that the tile is drawn before its corner is placed.
                 for (const char* id : {"flt_cutoff", "flt2_cutoff"})
                   sendEdit(e, tm::EditKind::SoundParam, static_cast<std::uint32_t>(shownTrack),
                            static_cast<std::uint32_t>(paramOf(e, id)), 1000.0f);
                 e.view().benchController().refresh();
                 chainOf(e);
               },
               [](EditorHarness& e) {
                 putCornerOnPill(e);
                 return testing::pixel(page(e).chain.filter.handleAt(0));
               },
               ImVec2(6 * s, 0),
               [](EditorHarness& e) { return std::vector<std::string>{param(e, "flt_cutoff")}; },
               {bench::kAccent, bench::kLightGreen, bench::kBrightText}});
  t.push_back({"the bleed, three quarters across the hit column", anatomy,
               [](EditorHarness& e) {
                 const AnatomyView& v = page(e).anatomy;
                 const ui::Rect hit = v.lanes[0].frame, strip = v.bleedStrip();
                 return testing::pixel(ImVec2(hit.x + hit.w * 0.75f, strip.y + strip.h / 2));
               },
               ImVec2(0, 12 * s), [](EditorHarness& e) { return std::vector<std::string>{param(e, "bleed")}; }});  // down: it starts full
  t.push_back({"the + second hit button", anatomy,
               [](EditorHarness& e) { return testing::centreOf(page(e).anatomy.addHitButton); }, ImVec2(0, 0),
               [](EditorHarness& e) {
                 return std::vector<std::string>{param(e, "exc2_type"), param(e, "exc2_level")};
               }});
  return t;
}

// [The finder] From the targets the views lay out in one frame: every handle
// whose catch area meets another target (a control's box, or another
// handle's catch area) is pressed at its visible centre and moved a little
// towards the middle of its picture; every control a handle meets is
// pressed where no handle's disc covers it.

// What the chain tiles' and the anatomy's targets edit, by the ids the
// controller gives them; the graphs and the routes name their own.
struct Known {
  const char* view;
  const char* name;
  std::vector<const char*> ids;
  bool dragged = false;  // a control taken by a drag, not a click
};

const std::vector<Known>& known() {
  static const std::vector<Known> table = {
      {"amp", "attack", {"amp_attack"}},       {"amp", "hold", {"amp_hold"}},
      {"amp", "decay", {"amp_decay"}},         {"amp", "sync", {"amp_sync"}},
      {"filter", "filter 1", {"flt_cutoff", "flt_reso"}},
      {"filter", "filter 2", {"flt2_cutoff", "flt2_reso"}},
      {"filter", "type 1", {"flt_type"}},      {"filter", "type 2", {"flt2_type"}},
      {"room", "size", {"space_size"}},        {"room", "mix", {"space_mix"}},
      {"room", "damp", {"space_damp"}},        {"transient", "strike", {"ts_attack"}},
      {"transient", "body", {"ts_sustain"}},   {"anatomy", "bleed", {"bleed"}, true},
      {"anatomy", "bleedDrop", {"bleed"}, true}, {"anatomy", "body", {"res_level"}, true},
  };
  return table;
}

const Known* knownOf(const ui::PressTarget& t) {
  for (const Known& k : known())
    if (std::string_view(k.view) == t.view && std::string_view(k.name) == t.name) return &k;
  return nullptr;
}

// What a target edits, as changes() names it.
std::vector<std::string> editsOf(EditorHarness& e, const ui::PressTarget& t) {
  if (std::string_view(t.view) == "velocity" && t.kind == ui::PressTargetKind::Handle)
    return {"route " + std::to_string(t.param)};
  if (t.param >= 0) return {"param " + std::to_string(t.param)};
  std::vector<std::string> out;
  if (const Known* k = knownOf(t))
    for (const char* id : k->ids) out.push_back(param(e, id));
  return out;
}

bool meets(const ui::PressTarget& handle, const ui::PressTarget& other) {
  if (other.kind == ui::PressTargetKind::Handle)
    return std::hypot(handle.centre.x - other.centre.x, handle.centre.y - other.centre.y) < handle.reach + other.reach;
  const ui::Rect& b = other.box;
  const float nx = std::clamp(handle.centre.x, b.x, b.x + b.w), ny = std::clamp(handle.centre.y, b.y, b.y + b.h);
  return std::hypot(handle.centre.x - nx, handle.centre.y - ny) < handle.reach;
}

// The pixel of a control's box nearest `near` (the handle on it) that no
// handle's disc covers, or nothing when handles cover all of it.
std::optional<ImVec2> visiblePart(const ui::Rect& box, std::span<const ui::PressTarget> all, ImVec2 near) {
  std::optional<ImVec2> best;
  float bestDistance = 0.0f;
  for (float y = std::ceil(box.y + 1); y < box.y + box.h - 1; ++y)
    for (float x = std::ceil(box.x + 1); x < box.x + box.w - 1; ++x) {
      bool covered = false;
      for (const ui::PressTarget& t : all)
        covered = covered || (t.kind == ui::PressTargetKind::Handle && std::hypot(x - t.centre.x, y - t.centre.y) <= t.disc + 2);
      const float d = std::hypot(x - near.x, y - near.y);
      if (!covered && (!best || d < bestDistance)) {
        best = ImVec2(x, y);
        bestDistance = d;
      }
    }
  return best;
}

struct Press {
  std::string what;
  ImVec2 at, move;
  bool handle = false;
  bool still = false;  // a click on a handle: it changes nothing and makes no undo step
  bool again = false;  // a handle's second press, moved the other way: the first went past an end
  std::vector<std::string> edits;  // a handle: all it may change; a control: what it changes (empty: something)
  std::vector<std::string> others;  // a control: the handles it meets, which must not move
  std::vector<std::uint32_t> colours;  // a handle: what its centre may show (0xAARRGGBB)
};

struct Pressed {
  Press press;
  std::vector<std::string> changed;
  std::size_t undoSteps = 0;
};

std::string describe(const ui::PressTarget& t) {
  return std::string(t.view) + " " + t.name + " " + std::to_string(t.index);
}

// The presses one frame's targets ask for: each handle that meets another
// target once, and each control a handle meets once.
std::vector<Press> pressesOf(EditorHarness& e, std::span<const ui::PressTarget> all, const ui::Rect& shown,
                             const std::string& scenario) {
  const float s = ui::currentScale();
  const auto onScreen = [&](ImVec2 p) { return ui::contains(shown, p.x, p.y); };
  std::vector<Press> out;
  std::vector<std::size_t> controls;
  std::vector<std::vector<std::string>> controlOthers;
  std::vector<ImVec2> controlNear;  // the first handle met on it
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ui::PressTarget& h = all[i];
    if (h.kind != ui::PressTargetKind::Handle || !onScreen(h.centre)) continue;
    bool met = false;
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (j == i || !meets(h, all[j])) continue;
      // Handles of other views take no press beyond their own view.
      if (all[j].kind == ui::PressTargetKind::Handle && all[j].owner != h.owner) continue;
      met = true;
      if (all[j].kind != ui::PressTargetKind::Control) continue;
      const auto at = std::find(controls.begin(), controls.end(), j);
      if (at == controls.end()) {
        controls.push_back(j);
        controlOthers.push_back(editsOf(e, h));
        controlNear.push_back(h.centre);
      } else {
        for (const std::string& edit : editsOf(e, h)) controlOthers[static_cast<std::size_t>(at - controls.begin())].push_back(edit);
      }
    }
    if (!met) continue;
    // Towards the middle of its picture, so that an end of the range moves.
    const ImVec2 mid(h.area.x + h.area.w / 2, h.area.y + h.area.h / 2);
    const auto towards = [&](float from, float to) { return std::fabs(to - from) < 2 ? 0.0f : (to > from ? 8 * s : -8 * s); };
    // A graph's handle shows its dark dot at its centre, the others their disc, lit or not.
    std::vector<std::uint32_t> colours{bench::kAccent, bench::kLightGreen, bench::kBrightText};
    if (std::string_view(h.view) == "graph") colours = {bench::kDarkFill};
    out.push_back({scenario + ": " + describe(h), testing::pixel(h.centre),
                   ImVec2(towards(h.centre.x, mid.x), towards(h.centre.y, mid.y)), true, false, false, editsOf(e, h), {},
                   colours});
  }
  for (std::size_t k = 0; k < controls.size(); ++k) {
    const ui::PressTarget& c = all[controls[k]];
    const std::optional<ImVec2> at = visiblePart(c.box, all, controlNear[k]);
    if (!at || !onScreen(*at)) continue;
    const Known* kn = knownOf(c);
    out.push_back({scenario + ": " + describe(c), *at, ImVec2(0, kn != nullptr && kn->dragged ? 12 * s : 0.0f), false,
                   false, false, editsOf(e, c), controlOthers[k], {}});
  }
  return out;
}

// Values at which a stage is off and shows no handles: a room without mix,
// a filter open to the top. They go to the end a hundredth of the range
// inside it.
bool switchesOff(const char* id, bool most) {
  const std::string_view v = id;
  return most ? v == "flt_cutoff" || v == "flt2_cutoff" : v == "space_mix";
}

// Every parameter a handle of the kick reads, at its least and at its most,
// and the routes at -1 and at +1.
void moveHandlesToEnds(EditorHarness& e, bool most, const std::vector<int>& params) {
  const tm::Sound& now = sound(e);
  for (const int p : params) {
    const tm::ParamInfo info = tm::paramInfoAt(now.machine, p);
    const float inside = switchesOff(info.id, most) ? (info.maxValue - info.minValue) / 100 : 0.0f;
    sendEdit(e, tm::EditKind::SoundParam, static_cast<std::uint32_t>(shownTrack), static_cast<std::uint32_t>(p),
             most ? info.maxValue - inside : info.minValue + inside);
  }
  std::vector<int> routes;
  for (std::size_t i = 0; i < now.velDestCount; ++i) routes.push_back(now.velDests[i].param);
  for (const int r : routes) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::VelocityRoute;
    cmd.track = static_cast<std::uint32_t>(shownTrack);
    cmd.index = static_cast<std::uint32_t>(r);
    cmd.value = most ? 1.0f : -1.0f;
    e.view().applyEdit(cmd);
  }
  // The bench shows the values as a control's edit would leave it: the
  // chain's stages come and go with them.
  e.view().benchController().refresh();
  e.view().undoHistory().clear();
}

// Records the targets of the next frame and hands them on.
void recordTargets(EditorHarness& h, std::function<void(std::span<const ui::PressTarget>)> then) {
  h.then([](EditorHarness&) { ui::recordPressTargets(true); })
      .wait(1)
      .then([then = std::move(then)](EditorHarness&) {
        const std::vector<ui::PressTarget> all(ui::pressTargets().begin(), ui::pressTargets().end());
        ui::recordPressTargets(false);
        then(all);
      });
}

// Makes the press, notes what it changed and the undo steps it made, and
// undoes them, so that the next press finds the set-up as it was.
void schedulePress(EditorHarness& h, const Press& p, std::vector<Pressed>& results, ImVec2& last) {
  if (std::hypot(p.at.x - last.x, p.at.y - last.y) < kNearPress) h.pause(0.35);
  last = p.at;
  auto before = std::make_shared<Before>();
  h.then([before](EditorHarness& e) {
    *before = snapshot(e);
    e.view().undoHistory().clear();
  });
  const auto where = [at = p.at](EditorHarness&) { return at; };
  if (p.move.x != 0 || p.move.y != 0)
    h.drag(where, p.move.x, p.move.y, 2);
  else
    h.click(where);
  h.wait(2).then([&h, &results, &last, p, before](EditorHarness& e) {
    const std::vector<std::string> changed = changes(e, *before);
    const std::size_t steps = e.view().undoHistory().size();
    while (!e.view().undoHistory().empty()) e.view().undo();
    // A handle at an end moved further out keeps its value: it is pressed
    // again and moved the other way. The page stays where it is until then.
    if (p.handle && !p.still && !p.again && changed.empty() && steps == 0) {
      Press back = p;
      back.move = ImVec2(-p.move.x, -p.move.y);
      back.again = true;
      schedulePress(h, back, results, last);
      return;
    }
    results.push_back({p, changed, steps});
  });
}

// The finder's run in one window: for each end, each part of the page in
// turn is scrolled to, its targets recorded in one frame, and the presses
// they ask for made, one after the other.
class Finder {
 public:
  Finder(EditorHarness& h, std::string screen) : h_(h), screen_(std::move(screen)) {}

  void start(std::function<void()> whenDone) {
    done_ = std::move(whenDone);
    h_.then([this](EditorHarness& e) {
      for (const Known& k : known())
        if (!k.dragged)
          for (const char* id : k.ids)
            if (const int p = paramOf(e, id); p >= 0 && tm::paramInfoAt(sound(e).machine, p).kind == tm::paramContinuous)
              addParam(p);
      scheduleEnd(0);
    });
  }

  std::vector<Pressed> results;
  std::vector<std::string> uncovered;  // controls whose whole box handles cover
  std::vector<std::string> hidden;     // handles something is drawn over

 private:
  void addParam(int p) {
    if (std::find(params_.begin(), params_.end(), p) == params_.end()) params_.push_back(p);
  }

  // The page's parts: the anatomy, the chain, the velocity tile.
  static ui::Rect part(EditorHarness& e, int k) {
    return k == 0 ? page(e).anatomy.rect : k == 1 ? page(e).chain.amp.rect : page(e).velocity.rect;
  }
  static constexpr int kParts = 3;

  void scheduleEnd(int end) {
    if (end >= 2) {
      if (done_) done_();
      return;
    }
    // The graphs' own handles join the list from a first look at them.
    record(0, [this, end](std::span<const ui::PressTarget> all) {
      for (const ui::PressTarget& t : all)
        if (t.kind == ui::PressTargetKind::Handle && t.param >= 0 && std::string_view(t.view) == "graph") addParam(t.param);
      h_.then([this, end](EditorHarness& e) { moveHandlesToEnds(e, end == 1, params_); }).wait(3);
      schedulePart(end, 0);
    });
  }

  void schedulePart(int end, int k) {
    if (k >= kParts) {
      scheduleEnd(end + 1);
      return;
    }
    record(k, [this, end, k](std::span<const ui::PressTarget> all) {
      const std::string scenario = end == 1 ? "each at its most" : "each at its least";
      const ui::Rect shown = h_.view().pageScroll().region;
      std::vector<Press> presses = pressesOf(h_, all, shown, scenario);
      // What an earlier part of the page showed has been pressed.
      std::erase_if(presses, [this](const Press& p) { return std::ranges::find(seen_, p.what) != seen_.end(); });
      for (const Press& p : presses) seen_.push_back(p.what);
      if (!presses.empty())
        h_.pointAt([at = presses.front().at](EditorHarness&) { return at; })
            .wait(1)
            .shoot("overlaps_found_" + std::string(end == 1 ? "most_" : "least_") + std::to_string(k) + "_" + screen_)
            .then([this, presses](EditorHarness& e) {
              // Each handle pressed shows at its centre, whatever lies on it.
              for (const Press& p : presses)
                if (p.handle)
                  if (const auto other = testing::otherColourAt(e.lastShot, p.at, p.colours, 40))
                    hidden.push_back(p.what + " shows " + *other + " at its centre");
            });
      for (const Press& p : presses) schedulePress(p);
      h_.then([this, end, k](EditorHarness&) { schedulePart(end, k + 1); });
    });
  }

  void record(int k, std::function<void(std::span<const ui::PressTarget>)> then) {
    h_.then([k](EditorHarness& e) { scrollPageTo(e, part(e, k)); }).wait(2);
    recordTargets(h_, std::move(then));
  }

  void schedulePress(const Press& p) { overlaps::schedulePress(h_, p, results, last_); }

  EditorHarness& h_;
  std::string screen_;
  std::function<void()> done_;
  std::vector<int> params_;
  std::vector<std::string> seen_;
  ImVec2 last_{-100, -100};
};

void checkFound(const std::vector<Pressed>& results) {
  EXPECT_GT(results.size(), 0u) << "the finder found no targets on one another";
  for (const Pressed& r : results) {
    SCOPED_TRACE(r.press.what + " at " + std::to_string(r.press.at.x) + ", " + std::to_string(r.press.at.y));
    if (r.press.still) {
      EXPECT_TRUE(r.changed.empty()) << "a click on a handle grabs it and writes nothing";
      EXPECT_EQ(r.undoSteps, 0u) << "no undo step";
      continue;
    }
    EXPECT_FALSE(r.changed.empty()) << "it did nothing";
    EXPECT_EQ(r.undoSteps, 1u) << "one undo step";
    for (const std::string& c : r.changed) {
      if (r.press.handle)
        EXPECT_NE(std::find(r.press.edits.begin(), r.press.edits.end(), c), r.press.edits.end())
            << "the handle moved " << c << ", which it does not edit";
      else
        EXPECT_EQ(std::find(r.press.others.begin(), r.press.others.end(), c), r.press.others.end())
            << "the control's press moved a handle on it: " << c;
    }
    if (!r.press.handle) {
      for (const std::string& edit : r.press.edits)
        EXPECT_NE(std::find(r.changed.begin(), r.changed.end(), edit), r.changed.end()) << "the control's action: " << edit;
    }
  }
}

// The kit "Acid Bass and Drums": its wavetable body's decay handle dragged
// right until it lies half under the "classic" model box. A click on it
// grabs it and writes nothing, a drag moves the decay alone, and a click on
// the box beside it switches the model.
void scheduleModelBox(EditorHarness& h, const std::string& screen, std::vector<Pressed>& results, ImVec2& last) {
  h.then([](EditorHarness& e) {
     int kit = -1;
     for (int i = 0; i < tm::factoryKitCount() && kit < 0; ++i)
       if (std::string_view(tm::buildFactoryKit(i).kitName) == "Acid Bass and Drums") kit = i;
     ASSERT_GE(kit, 0) << "no such kit";
     e.view().pushUndo();
     tm::applyKitToPart(e.view().project().part, tm::buildFactoryKit(kit));
     e.view().commitProject(true);
     e.view().revalidateSelection();
     for (shownTrack = 0; shownTrack < 8; ++shownTrack)
       if (sound(e).machine == tm::MachineKind::Drum && sound(e).params[static_cast<std::size_t>(paramOf(e, "res_type"))] == 8)
         break;
     ASSERT_LT(shownTrack, 8) << "no wavetable body in the kit";
     showTrack(e, shownTrack);
   })
      .wait(3)
      .then([](EditorHarness& e) { scrollPageTo(e, page(e).anatomy.rect); })
      .wait(2);
  // The body graph's decay handle and model box, as the graph lays them out.
  const auto find = [](std::span<const ui::PressTarget> all, const char* name) -> std::optional<ui::PressTarget> {
    const ui::PressTarget* chooser = nullptr;
    for (const ui::PressTarget& t : all)
      if (std::string_view(t.view) == "graph" && std::string_view(t.name) == "chooser") chooser = &t;
    if (chooser == nullptr) return std::nullopt;
    for (const ui::PressTarget& t : all)
      if (t.owner == chooser->owner && std::string_view(t.name) == name) return t;
    return std::nullopt;
  };
  recordTargets(h, [&h, &results, &last, screen, find](std::span<const ui::PressTarget> all) {
    const std::optional<ui::PressTarget> decay = find(all, "decay"), box = find(all, "chooser");
    if (!decay || !box) {
      ADD_FAILURE() << "no decay handle or model box on the body graph";
      return;
    }
    // Right, as a user drags it, until its centre is on the box's left edge.
    h.drag([at = testing::pixel(decay->centre)](EditorHarness&) { return at; }, std::round(box->box.x - decay->centre.x), 0, 3)
        .wait(2);
    recordTargets(h, [&h, &results, &last, screen, find](std::span<const ui::PressTarget> now) {
      const std::optional<ui::PressTarget> d = find(now, "decay"), b = find(now, "chooser");
      if (!d || !b) {
        ADD_FAILURE() << "the decay handle or the model box is gone";
        return;
      }
      EXPECT_NEAR(d->centre.x, b->box.x, d->disc) << "the decay handle lies half under the box";
      const float s = ui::currentScale();
      const std::vector<std::string> decayEdits = editsOf(h, *d), boxEdits = editsOf(h, *b);
      const ImVec2 centre = testing::pixel(d->centre);
      h.pointAt([centre](EditorHarness&) { return centre; }).wait(1).shoot("overlaps_model_box_" + screen);
      schedulePress(h, {"the decay half under the model box, clicked", centre, ImVec2(0, 0), true, true, false, decayEdits,
                        {}, {}},
                    results, last);
      schedulePress(h, {"the decay half under the model box, dragged", centre, ImVec2(-8 * s, 0), true, false, false,
                        decayEdits, {}, {}},
                    results, last);
      if (const std::optional<ImVec2> rest = visiblePart(b->box, now, d->centre))
        schedulePress(h, {"the model box beside the decay", *rest, ImVec2(0, 0), false, false, false, boxEdits, decayEdits,
                          {}},
                      results, last);
      else
        ADD_FAILURE() << "the decay handle covers the whole model box";
    });
  });
}

void pressEachOverlap(const char* screen, float scale, int width, int height) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options options = testing::screenOptions(scale, width, height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  const std::vector<Target> table = targets(scale);
  std::vector<Result> out;
  ImVec2 last(-100, -100);  // the last press
  auto before = std::make_shared<Before>();
  shownTrack = kKick;
  h.wait(3).then([](EditorHarness& e) {
    showTrack(e, kKick);
    e.view().benchController().runTrackAction(kKick, kAddLife);
    // No hold puts the hold corner on the attack's; the longest decay puts
    // the decay corner under the pill.
    sendEdit(e, tm::EditKind::SoundParam, kKick, static_cast<std::uint32_t>(paramOf(e, "amp_hold")), 0.0f);
    sendEdit(e, tm::EditKind::SoundParam, kKick, static_cast<std::uint32_t>(paramOf(e, "amp_decay")), 8.0f);
    sendEdit(e, tm::EditKind::SoundParam, kKick, static_cast<std::uint32_t>(paramOf(e, "exc2_type")), 0.0f);
  });
  h.wait(3);
  for (const Target& t : table) {
    auto spot = std::make_shared<ImVec2>();
    h.then(t.show).wait(2).then([&, spot](EditorHarness& e) {
      *spot = t.at(e);
      *before = snapshot(e);
      out.push_back({t.name, t.expected(e), *spot, {}, e.view().undoHistory().size(), 0});
    });
    // Two presses near one another in a short time make a double click: a
    // press near the last one waits.
    h.until([spot, &last, since = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>()](EditorHarness&) {
      if (std::hypot(spot->x - last.x, spot->y - last.y) >= kNearPress) return true;
      if (!*since) *since = std::chrono::steady_clock::now();
      return std::chrono::steady_clock::now() - **since > std::chrono::milliseconds(350);
    });
    const std::string_view name = t.name;
    if (name == "velocity route 3" || !t.colours.empty())
      h.pointAt([spot](EditorHarness&) { return *spot; })
          .wait(1)
          .shoot(std::string("overlaps_") +
                 (name[0] == 'v' ? "route3_" : name[0] == 'a' ? "amp_decay_" : "filter_on_pill_") + screen);
    if (!t.colours.empty())
      h.then([&, spot](EditorHarness& e) {
        out.back().otherColour = testing::otherColourAt(e.lastShot, *spot, t.colours, 40);
      });
    if (t.move.x != 0 || t.move.y != 0)
      h.drag([spot](EditorHarness&) { return *spot; }, t.move.x, t.move.y, 2);
    else
      h.click([spot](EditorHarness&) { return *spot; });
    h.wait(2).then([&, before, spot](EditorHarness& e) {
      out.back().changed = changes(e, *before);
      out.back().undoAfter = e.view().undoHistory().size();
      // Back to the set-up, so the next target finds it as it was.
      if (out.back().undoAfter > out.back().undoBefore) e.view().undo();
      last = *spot;
    });
    h.wait(2);
  }
  Finder finder(h, screen);
  std::vector<Pressed> modelBox;
  finder.start([&] { scheduleModelBox(h, screen, modelBox, last); });
  EXPECT_EQ(h.run(6000), 0);
  ASSERT_TRUE(h.finished());
  ASSERT_EQ(out.size(), table.size());
  for (const Result& r : out) {
    SCOPED_TRACE(r.name + " at " + std::to_string(r.at.x) + ", " + std::to_string(r.at.y));
    EXPECT_EQ(r.changed, r.expected) << "what it moves, and nothing else";
    EXPECT_EQ(r.undoAfter, r.undoBefore + 1) << "one undo step";
    EXPECT_FALSE(r.otherColour) << "its centre shows " << r.otherColour.value_or("") << ": something is drawn over it";
  }
  checkFound(finder.results);
  EXPECT_EQ(finder.hidden, std::vector<std::string>{}) << "a handle drawn under another control";
  EXPECT_EQ(modelBox.size(), 3u);
  checkFound(modelBox);
  shownTrack = kKick;
}

TEST(OverlapsWindow, EachOfTargetsOnOneAnotherTakesItsOwnPressOnALaptopAt150) {
  pressEachOverlap("1366x768_150", 1.5f, 1366, 768);
}

TEST(OverlapsWindow, EachOfTargetsOnOneAnotherTakesItsOwnPressAt960x768) { pressEachOverlap("960x768", 1.0f, 960, 768); }

}  // namespace
}  // namespace tavi::overlaps
