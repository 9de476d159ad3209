#pragma once

#include "engine/dsp/param_info.h"
#include "engine/dsp/param_layers.h"

namespace tavi::tm {

// A sound engine. A voice owns one of each and renders the one its sound's
// kind selects; parameters are never stored but read from the layers passed
// with every render. Renders add into the buffers they are given.
class Machine {
 public:
  virtual ~Machine() = default;

  // Stores the rate, stops the machine and clears its running state.
  virtual void prepare(double sampleRate) = 0;
  // Number of rows of the machine's parameter table.
  virtual int paramCount() const noexcept = 0;
  // Row `index` (0..paramCount()-1, trusted) of the machine's table.
  virtual const ParamInfo* paramInfo(int index) const noexcept = 0;
  // Starts a note: 60 plays at the unshifted pitch, velocity is a linear gain.
  virtual void trigger(float note, float velocity) noexcept = 0;
  // Adds `frames` mono samples into `out`; nothing while inactive.
  virtual void render(float* out, int frames, const ParamLayers& params) noexcept = 0;
  // True from trigger until the note has died away or run out of material.
  virtual bool isActive() const noexcept = 0;
  // Adds `frames` samples into both channels.
  virtual void renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept = 0;
  // How many more samples the note is certain to go on sounding with the
  // parameters of its last render; 0 when the machine cannot tell.
  virtual int framesSurelySounding() const noexcept { return 0; }
};

}  // namespace tavi::tm
