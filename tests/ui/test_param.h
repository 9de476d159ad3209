/*
 * Lets a test compare the order of a widget's edit calls with the one it expects, as calls keeps
 * them in one list.
 */
#pragma once

// A Param over a float it holds, recording the edit calls the widgets make.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/param.h"

namespace tavi::ui::testing {

class RecordingParam : public Param {
 public:
  RecordingParam(ParamSpec spec, float value) : spec_(std::move(spec)), value_(value) {}
  const ParamSpec& spec() const override { return spec_; }
  float value() const override { return value_; }
  void setValue(float v) override {
    // A change without an open edit gets its own text, so a comparison with the expected list
    // fails on it.
    calls.push_back(open_ ? "set" : "set outside an edit");
    // Stored as given, without limiting it to the spec.
    value_ = v;
  }
  void beginEdit() override {
    calls.push_back("begin");
    open_ = true;
  }
  void endEdit() override {
    calls.push_back("end");
    open_ = false;
  }
  std::string format(float v) const override { return spec_.format(v); }
  std::optional<float> parse(std::string_view text) const override { return spec_.parse(text); }

  std::vector<std::string> calls;

 private:
  ParamSpec spec_;
  float value_;
  bool open_ = false;
};

}  // namespace tavi::ui::testing
