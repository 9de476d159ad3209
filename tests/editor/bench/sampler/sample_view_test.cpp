// The sample panel alone, driven headless with recording callbacks: its
// title-row pills, the chop menu, typed values and the three lanes.
#include "editor/bench/sampler/sample_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor/bench/sampler/sampler_dress.h"
#include "tests/ui/widget_script.h"

namespace tavi {
namespace {

using testing::paramOf;
using testing::samplerRecord;
using ui::testing::WidgetScript;

// Runs the sample panel through a script of headless frames and checks what it reports and where
// it puts things. Each test builds a fresh PanelRig, whose constructor dresses the panel in window
// mode and draws one frame; slice and grain tests then switch its mode. Gestures go through the
// script, the panel answers through callbacks, and the rig only appends those answers to lists.
// Other checks call the panel's hit tests, entry and menu methods directly. Rectangles of pills
// come from drawing, so a frame must run after a mode change before they are read.
constexpr ui::Rect kSamplePanel{40, 40, 600, 200};
constexpr auto kSample = tm::MachineKind::Sample;
constexpr auto kGranular = tm::MachineKind::Granular;
// The pointer lands on whole pixels: a share of the content width off by up to one.
constexpr float kPixel = 1.0f / 580.0f;

// A panel with every callback recording, drawn every frame of a script.
struct PanelRig {
  // Starts every test from the same state: a 2 second take, a window from 0.12 to 0.78, no fades,
  // 0 dB, and the LOOP, REV and NORM pills.
  PanelRig() {
    take = testing::recordedTake(8000);
    // Serves only to supply the dressed pills, which are copied out below. The rest of the panel
    // is set up by hand, so the dressed fade-in of 0.15 and gain of 3.5 never reach it.
    SamplerView scratch;
    testing::dressWindowSound(scratch, take, 2.0f);
    panel.title = "SAMPLE";
    windowMode(0.12f, 0.78f);
    panel.pills = scratch.samplePanel.pills;
    panel.isSample = true;
    panel.setSample(take.data(), static_cast<int>(take.size()), 2.0f);
    // The callbacks capture this rig and only write down what they are told. None of them feeds a
    // value or a marker table back into the panel, so a test that needs that must replace the
    // callback or set the panel itself.
    panel.onParamChanged = [this](int p, float v) { changes.emplace_back(p, v); };
    panel.onWindowModeChanged = [this](bool slices) { calls.push_back(slices ? "slices" : "window"); };
    panel.onToggleParam = [this](int p) { calls.push_back("toggle " + std::to_string(p)); };
    panel.onDetectTransients = [this] { calls.push_back("detect"); };
    panel.onDivide = [this](int n) { calls.push_back("divide " + std::to_string(n)); };
    panel.onClearChops = [this] { calls.push_back("clear"); };
    panel.onMoveSlice = [this](int m, float x) { moves.emplace_back(m, x); };
    panel.onAddSlice = [this](float x) { added.push_back(x); };
    panel.onRemoveSlice = [this](int m) { calls.push_back("remove " + std::to_string(m)); };
    // The first frame lays out the title row, so a test can read pill rectangles straight after
    // construction.
    script.step();
  }
  // The order of the records matters, because tests address them by number: 0 start, 1 end, 2 fade
  // in, 3 fade out, 4 gain. With both fades at 0 the fade flags sit right on the window edges.
  void windowMode(float start, float end, float gain = 0.0f) {
    panel.setParams({samplerRecord(kSample, "start", start), samplerRecord(kSample, "end", end),
                     samplerRecord(kSample, "fadeIn", 0.0f), samplerRecord(kSample, "fadeOut", 0.0f),
                     samplerRecord(kSample, "gain", gain)});
    panel.mode = SampleView::Window;
    panel.sliceMode = false;
    panel.sliceMarkers = nullptr;
    panel.sliceCount = 0;
  }
  // Slice mode has a single record, the chosen slice, at number 0.
  void sliceMode(const std::vector<float>& table, float slice) {
    // The table is copied into the rig first, since the panel gets a bare pointer to it. Pointing
    // at the argument would dangle when a test passes a temporary list.
    markers = table;
    panel.setParams({samplerRecord(kSample, "slice", slice)});
    panel.mode = SampleView::Slices;
    panel.sliceMode = true;
    panel.sliceMarkers = markers.data();
    panel.sliceCount = static_cast<std::uint32_t>(markers.size());
  }
  // Records are 0 position, 1 spray and 2 gain. The slice flag and marker table are left as they
  // were, so a rig coming from slice mode still has them set while it shows grains.
  void grainsMode(float position, float spray) {
    panel.title = "GRAINS";
    panel.setParams({samplerRecord(kGranular, "position", position), samplerRecord(kGranular, "spray", spray),
                     samplerRecord(kGranular, "gain", 0.0f)});
    panel.pills = {testing::pill("NORM", kGranular, "normalize", false)};
    panel.mode = SampleView::Grains;
    panel.isSample = false;
  }
  // The screen point of a fraction of the sample, at a height share of the content.
  ImVec2 at(float fraction, float height = 0.5f) const {
    // Uses the same content rectangle as the panel, so fraction 0 is its left edge and 1 its right
    // edge, which already counts as outside for hits.
    const ui::Rect c = panel.contentRect();
    return ImVec2(c.x + c.w * fraction, c.y + c.h * height);
  }
  // The changes reported for one parameter, in order.
  std::vector<float> changesOf(tm::MachineKind kind, const char* id) const {
    std::vector<float> out;
    for (const auto& [p, v] : changes)
      if (p == paramOf(kind, id)) out.push_back(v);
    return out;
  }
  // Empties the recorded answers only. Parameter values, the mode and the marker table in the
  // panel stay as the last gesture or setup left them.
  void forget() {
    changes.clear();
    calls.clear();
    moves.clear();
    added.clear();
  }
  // Long enough between gestures that no two clicks make a double-click.
  void settle() { script.steps(30); }

  // Both buffers are handed to the panel as raw pointers, so they belong to the rig and must not
  // be resized while the panel points at them.
  std::vector<float> take, markers;
  SampleView panel;
  std::vector<std::pair<int, float>> changes, moves;
  std::vector<std::string> calls;
  std::vector<float> added;
  std::function<void()> afterDraw;  // runs in each frame after the panel
  // The script holds a lambda over this rig, and so do the callbacks, so a rig must stay where it
  // was built and not be copied or moved.
  WidgetScript script{[this] {
    panel.draw(kSamplePanel);
    if (afterDraw) afterDraw();
  }};
};

// --- Records, geometry and typed values ---

TEST(SampleView, TheFadeFlagsWinOnlyNearTheTop) {
  PanelRig rig;
  const ui::Rect c = rig.panel.contentRect();
  // The same edges the constructor set, 0.12 and 0.78, turned into pixels. The cases probe a few
  // pixels either side of them.
  const float xs = c.x + c.w * 0.12f, xe = c.x + c.w * 0.78f;
  struct Case {
    float x, y;
    SampleView::WindowHit hit;
  };
  // The end edge is grabbed up to 8 px away and no longer at 9 px. Body is also the answer outside
  // the window, as at 9 px past the end, so it covers whatever part of the lane no handle claims.
  const Case cases[] = {
      {xs + 3, c.y + 2, SampleView::FadeIn},   // the fade-in flag sits on the start edge at fade 0
      {xs + 3, c.y + 13, SampleView::Start},   // 11 px lower the edge is grabbed
      {xe - 7, c.y + 2, SampleView::FadeOut},  // the fade-out flag sits on the end edge
      {xe + 8, c.y + c.h / 2, SampleView::End},
      {xe + 9, c.y + c.h / 2, SampleView::Body},
      {c.x + c.w * 0.45f, c.y + c.h / 2, SampleView::Body},
      {c.x + c.w, c.y + c.h / 2, SampleView::None},  // the right edge is outside
      {c.x + c.w / 2, c.y - 1, SampleView::None},
  };
  for (const Case& k : cases) EXPECT_EQ(rig.panel.hitTestWindow(k.x, k.y), k.hit) << k.x << ", " << k.y;
}

TEST(SampleView, TypedValuesComeBackInParameterUnits) {
  struct Case {
    SampleView::Mode mode;
    const char* id;
    float start, end;
    float seconds;
    float typed;
    float stored;
  };
  // With a 2 s take, 500 ms is 500 / 2000 = 0.25. 1500 ms would be 0.75, but the end at 0.5 holds
  // it to 0.5 - 0.001 = 0.499; 100 ms would be 0.05, held to 0.6 + 0.001 = 0.601. Fades are typed
  // in percent, so 250 is held at 1. Gain is stored in dB as typed, up to 24.
  const Case cases[] = {
      {SampleView::Window, "start", 0.0f, 1.0f, 2.0f, 500.0f, 0.25f},
      {SampleView::Window, "start", 0.0f, 0.5f, 2.0f, 1500.0f, 0.499f},  // stops short of the end
      {SampleView::Window, "end", 0.6f, 1.0f, 2.0f, 100.0f, 0.601f},     // and the end past the start
      {SampleView::Window, "fadeIn", 0.0f, 1.0f, 2.0f, 10.0f, 0.1f},
      {SampleView::Window, "fadeOut", 0.0f, 1.0f, 2.0f, 250.0f, 1.0f},
      {SampleView::Window, "gain", 0.0f, 1.0f, 2.0f, -6.5f, -6.5f},
      {SampleView::Window, "gain", 0.0f, 1.0f, 2.0f, 40.0f, 24.0f},
      {SampleView::Window, "start", 0.0f, 1.0f, 0.0f, 30.0f, 0.3f},  // no length: percent
  };
  for (const Case& k : cases) {
    // A new rig per case keeps the list of changes empty at the start, so exactly one report can
    // be asserted.
    PanelRig rig;
    rig.windowMode(k.start, k.end);
    rig.panel.setSample(rig.take.data(), static_cast<int>(rig.take.size()), k.seconds);
    rig.panel.commitEntry(rig.panel.indexOf(k.id), k.typed);
    ASSERT_EQ(rig.changes.size(), 1u) << k.id << " " << k.typed;
    EXPECT_EQ(rig.changes[0].first, paramOf(kSample, k.id));
    EXPECT_FLOAT_EQ(rig.changes[0].second, k.stored) << k.id << " " << k.typed;
  }
  PanelRig grains;
  grains.grainsMode(0.9f, 0.1f);
  // The rig's take is still 2 s long, so 1990 ms is stored as 1990 / 2000 = 0.995.
  grains.panel.commitEntry(0, 1990.0f);  // position: no window edges to keep apart
  EXPECT_FLOAT_EQ(grains.changes.back().second, 0.995f);
  // Grains mode has records 0 to 2 only. An index past them must be ignored, so the count stays at
  // the one change made above.
  grains.panel.commitEntry(5, 10.0f);
  EXPECT_EQ(grains.changes.size(), 1u) << "no such record";
}

TEST(SampleView, EntriesOpenInDisplayUnits) {
  struct Case {
    bool grains;
    float seconds;
    int record;
    float value, minimum, maximum;
    std::string label, unit;
  };
  // Start and end open in milliseconds when the length is known: 0.12 of 2000 ms is 240 and 0.78
  // is 1560. The limits span the whole sample, not the room left by the other edge. With no length
  // the same values open as percent. Spray ends at 50 %, not 100.
  const Case cases[] = {
      {false, 2.0f, 0, 240.0f, 0.0f, 2000.0f, "start", "ms"},
      {false, 2.0f, 1, 1560.0f, 0.0f, 2000.0f, "end", "ms"},
      {false, 0.0f, 0, 12.0f, 0.0f, 100.0f, "start", "%"},
      {false, 2.0f, 2, 0.0f, 0.0f, 100.0f, "fade in", "%"},
      {false, 2.0f, 4, 0.0f, -24.0f, 24.0f, "gain", "dB"},
      {true, 0.0f, 0, 40.0f, 0.0f, 100.0f, "position", "%"},
      {true, 0.0f, 1, 10.0f, 0.0f, 50.0f, "spray", "%"},
  };
  for (const Case& k : cases) {
    PanelRig rig;
    if (k.grains) rig.grainsMode(0.4f, 0.1f);
    rig.panel.setSample(rig.take.data(), static_cast<int>(rig.take.size()), k.seconds);
    const auto q = rig.panel.entryRequest(k.record);
    ASSERT_TRUE(q.has_value()) << k.label;
    EXPECT_EQ(q->id, k.record);
    EXPECT_NEAR(q->value, k.value, 1e-3f) << k.label;
    EXPECT_FLOAT_EQ(q->minimum, k.minimum);
    EXPECT_FLOAT_EQ(q->maximum, k.maximum) << k.label;
    EXPECT_EQ(q->label, k.label);
    EXPECT_EQ(q->unit, k.unit) << k.label;
  }
  PanelRig slices;
  slices.sliceMode({0.0f, 0.5f}, 0.0f);
  EXPECT_FALSE(slices.panel.entryRequest(0).has_value()) << "nothing to type in slice mode";
  PanelRig shownOnly;
  // A record with index -1 stands for no parameter, so there is nothing a typed value could be
  // written to.
  shownOnly.panel.params[0].paramIndex = -1;
  EXPECT_FALSE(shownOnly.panel.entryRequest(0).has_value());
}

TEST(SampleView, FadesSitInsideTheWindowAndRampItsGain) {
  PanelRig rig;
  // The window is 0.4 wide, and fades are shares of the window, not of the sample. The fade in
  // runs from 0.2 to 0.4, the fade out from 0.5 to 0.6.
  rig.windowMode(0.2f, 0.6f);
  rig.panel.params[2].value = 0.5f;   // fade in over half the window
  rig.panel.params[3].value = 0.25f;  // fade out over its last quarter
  const ui::Rect c = rig.panel.contentRect();
  EXPECT_FLOAT_EQ(rig.panel.handlePos(2, 0.5f).x, c.x + c.w * 0.4f);
  struct Case {
    float x, gain;
  };
  // 0.3 is halfway up the fade in and 0.55 halfway down the fade out, so both give 0.5, while 0.45
  // lies between the fades. Points outside the window, 0.1 and 0.7, give full gain, since the
  // envelope shapes only what is inside.
  const Case cases[] = {{0.1f, 1.0f}, {0.2f, 0.0f}, {0.3f, 0.5f}, {0.45f, 1.0f}, {0.55f, 0.5f}, {0.7f, 1.0f}};
  for (const Case& k : cases) EXPECT_NEAR(rig.panel.envelopeGain(k.x, 0.2f, 0.6f), k.gain, 1e-5f) << k.x;
}

// --- Title row ---

// The labels of the pills shown, from the right.
std::vector<std::string> pillsFromTheRight(const SampleView& p) {
  // A pill that is not shown has zero width, so width decides what is listed. Sorting by left edge
  // makes the result depend on where pills are drawn, not on their order in the panel.
  std::vector<std::pair<float, std::string>> shown;
  if (p.windowPill.w > 0) shown.emplace_back(p.windowPill.x, p.sliceMode ? "SLICES" : "WINDOW");
  if (p.chopPill.w > 0) shown.emplace_back(p.chopPill.x, "CHOP");
  for (const SampleView::TogglePill& t : p.pills)
    if (t.rect.w > 0) shown.emplace_back(t.rect.x, t.label);
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> out;
  for (const auto& [x, label] : shown) out.push_back(label);
  return out;
}

TEST(SampleView, PillsReadFromTheRightByMode) {
  using Labels = std::vector<std::string>;
  PanelRig rig;
  EXPECT_EQ(pillsFromTheRight(rig.panel), (Labels{"WINDOW", "LOOP", "REV", "NORM"}));
  EXPECT_NEAR(rig.panel.windowPill.x + rig.panel.windowPill.w, kSamplePanel.x + kSamplePanel.w - 1 - 3, 1e-3f);

  // One empty preset is enough to bring the button up. The row is laid out during drawing, so the
  // step below has to run before the pill's new place can be read.
  rig.panel.presets.resize(1);  // the presets button takes the right end of the row
  rig.script.step();
  EXPECT_LE(rig.panel.windowPill.x + rig.panel.windowPill.w, kSamplePanel.x + kSamplePanel.w - 26);

  rig.sliceMode({0.0f, 0.5f}, 0.0f);
  rig.script.step();
  EXPECT_EQ(pillsFromTheRight(rig.panel), (Labels{"SLICES", "CHOP", "LOOP", "REV", "NORM"}));

  // The slice flag is still on from the step before, yet neither the mode pill nor CHOP may show:
  // those two belong to a sample sound.
  rig.grainsMode(0.5f, 0.0f);
  rig.script.step();
  EXPECT_EQ(pillsFromTheRight(rig.panel), (Labels{"NORM"}));
}

TEST(SampleView, APillWhoseRefreshReplacesThePillsIsTakenOnce) {
  PanelRig rig;
  // The controller flips the parameter and the refresh builds the pills anew.
  rig.panel.onToggleParam = [&rig](int p) {
    rig.calls.push_back("toggle " + std::to_string(p));
    rig.panel.pills = {testing::pill("NORM", kSample, "normalize", true)};
  };
  // Pill 1 is REV. Its rectangle is copied, because the click replaces the whole list and a
  // reference into it would dangle.
  const ui::Rect rev = rig.panel.pills[1].rect;
  rig.script.click(rev.x + rev.w / 2, rev.y + rev.h / 2);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"toggle " + std::to_string(paramOf(kSample, "reverse"))}));
  ASSERT_EQ(rig.panel.pills.size(), 1u);
  rig.settle();
  EXPECT_GT(rig.panel.pills[0].rect.w, 0.0f) << "the new pill is laid out";

  // The mode pill's refresh switches to slices: the next frames draw that lane.
  rig.forget();
  // This callback changes the mode and the marker table in the middle of a frame, as a real
  // refresh could, so the panel has to cope with its state changing under it while it draws.
  rig.panel.onWindowModeChanged = [&rig](bool slices) {
    rig.calls.push_back(slices ? "slices" : "window");
    rig.sliceMode({0.0f, 0.5f}, 0.0f);
  };
  const ui::Rect mode = rig.panel.windowPill;
  rig.script.click(mode.x + mode.w / 2, mode.y + mode.h / 2);
  rig.settle();
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"slices"}));
  EXPECT_GT(rig.panel.chopPill.w, 0.0f);
}

TEST(SampleView, TheChopMenuOffersWhatTheSampleAllows) {
  PanelRig rig;
  std::vector<ui::MenuItem> items = rig.panel.chopMenuItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "Detect transients");
  EXPECT_TRUE(items[0].enabled);
  EXPECT_EQ(items[1].label, "Divide into");
  EXPECT_TRUE(items[1].enabled);
  EXPECT_EQ(items[2].kind, ui::MenuItemKind::Separator);
  EXPECT_EQ(items[3].label, "Clear chops");
  EXPECT_FALSE(items[3].enabled) << "no markers";
  // Commands are sent straight to the panel without opening the menu. The five children must give
  // 4, 8, 16, 32 and 64 in that order, then 1 detects and 2 clears. 15 matches no entry and must
  // add nothing to the list.
  for (const ui::MenuItem& divide : items[1].children) rig.panel.chooseChop(divide.command);
  rig.panel.chooseChop(1);
  rig.panel.chooseChop(2);
  rig.panel.chooseChop(15);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"divide 4", "divide 8", "divide 16", "divide 32", "divide 64",
                                                  "detect", "clear"}));

  rig.sliceMode({0.0f, 0.5f}, 0.0f);
  // Detecting and dividing need audio, while clearing needs only markers, so dropping the sample
  // switches off the first two and leaves the last one on.
  rig.panel.setSample(nullptr, 0, 0.0f);
  items = rig.panel.chopMenuItems();
  EXPECT_FALSE(items[0].enabled) << "no sample";
  EXPECT_FALSE(items[1].enabled);
  EXPECT_TRUE(items[3].enabled);

  // The CHOP pill opens the menu under it.
  bool open = false;
  // ImGui can be asked about popups only inside a frame, so the question is put from the hook that
  // runs after the panel. The flags make it match any popup at any level, and the empty name is
  // ignored.
  rig.afterDraw = [&open] { open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); };
  // Slice mode has not been drawn yet; this frame gives the CHOP pill its rectangle and shows that
  // no popup is open before the click.
  rig.script.step();
  EXPECT_FALSE(open);
  const ui::Rect chop = rig.panel.chopPill;
  rig.script.click(chop.x + chop.w / 2, chop.y + chop.h / 2);
  EXPECT_TRUE(open);
}

// --- Window lane ---

TEST(SampleView, WindowEdgesKeepASliverBetweenThem) {
  PanelRig rig;
  const ImVec2 start = rig.at(0.12f);
  // The drag would carry the start from 0.12 to 0.92, well past the end at 0.78, so it has to be
  // held at 0.779. The end must not be pushed along.
  rig.script.drag(start.x, start.y, rig.panel.contentRect().w * 0.8f, 0, 8);
  const std::vector<float> starts = rig.changesOf(kSample, "start");
  ASSERT_FALSE(starts.empty());
  EXPECT_FLOAT_EQ(starts.back(), 0.78f - 0.001f) << "stops short of the end";
  EXPECT_TRUE(rig.changesOf(kSample, "end").empty());

  rig.forget();
  rig.settle();
  // Sets both edges afresh, so the second drag does not depend on where the first one left the
  // start. The end is pulled a full width to the left, towards -0.22, and held at 0.301.
  rig.windowMode(0.3f, 0.78f);
  const ImVec2 end = rig.at(0.78f);
  rig.script.drag(end.x, end.y, -rig.panel.contentRect().w, 0, 8);
  const std::vector<float> ends = rig.changesOf(kSample, "end");
  ASSERT_FALSE(ends.empty());
  EXPECT_FLOAT_EQ(ends.back(), 0.3f + 0.001f);
}

TEST(SampleView, DraggingTheBodyUpRaisesTheGainToItsLimit) {
  PanelRig rig;
  const ImVec2 body = rig.at(0.45f, 0.6f);
  // The 100 px go up in 10 moves of 10 px. At 0.3 dB per pixel the first move gives 3 dB, and the
  // whole drag would give 30.
  rig.script.drag(body.x, body.y, 0, -100, 10);
  const std::vector<float> gains = rig.changesOf(kSample, "gain");
  ASSERT_GE(gains.size(), 2u);
  EXPECT_FLOAT_EQ(gains.front(), 3.0f) << "the press writes nothing: the first value is the first 10 px up";
  EXPECT_EQ(gains.back(), 24.0f) << "+30 dB is held at +24";
  EXPECT_EQ(gains.size(), rig.changes.size()) << "only the gain";
}

// --- Grains lane ---

TEST(SampleView, AGrainsDragPicksItsAxisAfterThreePixels) {
  PanelRig rig;
  rig.grainsMode(0.4f, 0.12f);
  rig.script.step();
  const ImVec2 line = rig.at(0.4f, 0.4f);
  // 2 px across and 1 px down stays under the threshold, so no axis is chosen and nothing is
  // reported, not even an unchanged value.
  rig.script.drag(line.x, line.y, 2, 1, 2);
  EXPECT_TRUE(rig.changes.empty()) << "a wobble changes nothing";

  rig.settle();
  // Mostly vertical, so the 1 px sideways is dropped and 40 px up gives 40 * 0.3 = 12 dB.
  rig.script.drag(line.x, line.y, 1, -40, 8);
  const std::vector<float> gains = rig.changesOf(kGranular, "gain");
  ASSERT_FALSE(gains.empty());
  EXPECT_NEAR(gains.back(), 12.0f, 1e-4f) << "0.3 dB per pixel";
  EXPECT_EQ(gains.size(), rig.changes.size()) << "a vertical drag changes only the gain";

  rig.forget();
  rig.settle();
  const float w = rig.panel.contentRect().w;
  // Mostly horizontal, so the 3 px down must not touch the gain. The position goes from 0.4 to
  // 0.6, give or take the pixel the pointer is rounded to.
  rig.script.drag(line.x, line.y, w * 0.2f, 3, 8);
  const std::vector<float> positions = rig.changesOf(kGranular, "position");
  ASSERT_FALSE(positions.empty());
  EXPECT_NEAR(positions.back(), 0.6f, kPixel);
  EXPECT_EQ(positions.size(), rig.changes.size()) << "a horizontal drag changes only its handle";

  rig.forget();
  rig.settle();
  // Puts the position back to 0.4, so that with a spray of 0.12 the right edge is at 0.52, where
  // the next press lands. Moving that edge 0.1 further out gives 0.52 + 0.1 - 0.4 = 0.22.
  rig.panel.params[0].value = 0.4f;
  const ImVec2 edge = rig.at(0.52f, 0.4f);  // the spray's right edge
  rig.script.drag(edge.x, edge.y, w * 0.1f, 0, 8);
  const std::vector<float> sprays = rig.changesOf(kGranular, "spray");
  ASSERT_FALSE(sprays.empty());
  EXPECT_NEAR(sprays.back(), 0.22f, kPixel);
}

TEST(SampleView, WithoutSprayEveryGrainsPressTakesThePosition) {
  PanelRig rig;
  rig.grainsMode(0.4f, 0.0f);
  rig.script.step();
  const ui::Rect c = rig.panel.contentRect();
  // With no spray its edges coincide with the position line, and the position has to win. If the
  // spray won, the position could no longer be dragged.
  for (float f : {0.0f, 0.39f, 0.41f, 0.9f}) EXPECT_EQ(rig.panel.grainHandleAt(c.x + c.w * f), 0) << f;
  // The spray now reaches from 0.2 to 0.6. 0.58 is 0.02 from its right edge and takes the spray;
  // 0.45 is 0.05 from the position and 0.15 from that edge, so it takes the position.
  rig.panel.params[1].value = 0.2f;
  EXPECT_EQ(rig.panel.grainHandleAt(c.x + c.w * 0.58f), 1);
  EXPECT_EQ(rig.panel.grainHandleAt(c.x + c.w * 0.45f), 0);
}

// --- Slices lane ---

TEST(SampleView, SlicesAreAddedPickedMovedAndRemovedThroughTheCallbacks) {
  PanelRig rig;
  // Slice 2 is the chosen one at first, so picking slice 1 below is a real change.
  rig.sliceMode({0.0f, 0.3f, 0.7f}, 2.0f);
  rig.script.step();

  const ImVec2 gap = rig.at(0.5f);
  rig.script.click(gap.x, gap.y);
  ASSERT_EQ(rig.changes.size(), 1u);
  EXPECT_EQ(rig.changes[0], (std::pair<int, float>{paramOf(kSample, "slice"), 1.0f})) << "0.5 lies in slice 1";

  rig.forget();
  rig.settle();
  rig.script.doubleClick(gap.x, gap.y);
  ASSERT_EQ(rig.added.size(), 1u);
  EXPECT_FLOAT_EQ(rig.added[0], 0.5f);
  rig.settle();
  const ImVec2 marker = rig.at(0.3f);
  // 2 px beside the marker still counts as on it, so the double-click must not add a second marker
  // there.
  rig.script.doubleClick(marker.x + 2, marker.y);
  EXPECT_EQ(rig.added.size(), 1u) << "not on a marker";

  rig.forget();
  rig.settle();
  const ImVec2 first = rig.at(0.0f);
  // The last argument is the mouse button, 1 being the right one. The press is 1 px inside the
  // lane, on the marker at 0.
  rig.script.click(first.x + 1, first.y, 1);
  EXPECT_TRUE(rig.calls.empty()) << "the first marker stays";
  rig.script.click(marker.x, marker.y, 1);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"remove 1"}));

  rig.forget();
  rig.settle();
  const float w = rig.panel.contentRect().w;
  const ImVec2 last = rig.at(0.7f);
  // The remove above was only recorded, so the table still holds three markers and the one at 0.7
  // is still number 2. Pulled left by 0.1 it ends near 0.6, clear of its neighbour at 0.3.
  rig.script.drag(last.x, last.y, -w * 0.1f, 0, 5);
  ASSERT_FALSE(rig.moves.empty());
  EXPECT_EQ(rig.moves.back().first, 2);
  EXPECT_NEAR(rig.moves.back().second, 0.6f, kPixel);
  EXPECT_TRUE(rig.changes.empty()) << "grabbing a marker picks no slice";

  rig.forget();
  rig.settle();
  rig.script.drag(first.x + 1, first.y, w * 0.1f, 0, 5);
  EXPECT_TRUE(rig.moves.empty()) << "the first marker is never moved";
  ASSERT_EQ(rig.changes.size(), 1u);
  EXPECT_EQ(rig.changes[0].second, 0.0f) << "a press on it picks the first slice";
}

// Two markers pushed together draw as one line, and a press there takes the
// nearer; whichever way the hand first moves, the one that can go that way
// goes. A neighbour that is near but has room to spare leaves the press's own
// marker in the hand.
TEST(SampleView, MarkersPushedTogetherPartWhicheverWayTheHandFirstMoves) {
  // The panel's own least distance between two markers. Building the cases from it puts the pairs
  // exactly as close as they can get, so one of them has no room on the side of the other.
  constexpr float kSpacing = SampleView::kSliceSpacing;
  struct Case {
    const char* name;
    std::vector<float> markers;
    float press;  // where the press lands, as a share of the sample
    float dx;     // the drag, in pixels
    int moved;    // the marker the drag moves
  };
  // In the fifth case the press lands on the first marker, which cannot move, so the second must
  // take over. In the last, 0.01 of about 580 px is some 6 px: marker 1 still has room to go
  // right, so it stays in the hand although marker 2 is near.
  const Case cases[] = {
      {"press takes the left one, pulled right", {0.0f, 0.3f, 0.3f + kSpacing, 0.7f}, 0.3f, 20, 2},
      {"press takes the left one, pulled left", {0.0f, 0.3f, 0.3f + kSpacing, 0.7f}, 0.3f, -20, 1},
      {"press takes the right one, pulled left", {0.0f, 0.3f, 0.3f + kSpacing, 0.7f}, 0.3f + kSpacing, -20, 1},
      {"press takes the right one, pulled right", {0.0f, 0.3f, 0.3f + kSpacing, 0.7f}, 0.3f + kSpacing, 20, 2},
      {"the second pushed onto the first, pulled right", {0.0f, kSpacing, 0.5f}, 0.0f, 20, 1},
      {"a neighbour 6 px off with room to spare", {0.0f, 0.3f, 0.31f, 0.7f}, 0.3f, 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig rig;
    rig.sliceMode(c.markers, 0.0f);
    rig.script.step();
    const ImVec2 at = rig.at(c.press);
    rig.script.drag(at.x, at.y, c.dx, 0, 4);
    ASSERT_FALSE(rig.moves.empty());
    // Checks each report, not just the last: the choice between the two must be made before
    // anything is sent, or the wrong marker would move for a moment first.
    for (const auto& [marker, position] : rig.moves) EXPECT_EQ(marker, c.moved);
    // Measured from the press, not from the marker's old place: 20 px from 0.3 is about 0.334.
    // This holds even when the neighbour took over.
    EXPECT_NEAR(rig.moves.back().second, c.press + c.dx / rig.panel.contentRect().w, kPixel);
  }
}

}  // namespace
}  // namespace tavi
