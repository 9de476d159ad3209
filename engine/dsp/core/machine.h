#pragma once

#include <cstdint>

#include "engine/dsp/core/param_info.h"
#include "engine/dsp/core/param_layers.h"

namespace tavi::tm {

// What a machine rendering a modulated span calls after each of its control
// blocks: the voice moves its modulation on, as it does between two renders.
class SpanSteps {
 public:
  virtual void afterBlock() noexcept = 0;

  std::uint64_t rows = 0;  // bit p set: the steps may move parameter slot p

 protected:
  ~SpanSteps() = default;
};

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
  // Adds up to `blocks` control blocks of `block` frames into both channels
  // as one renderStereo per block would, the layers' stamp counting up from
  // its value by one a block and `steps` called after each block; stops
  // after the block in which the note ends. Returns the blocks rendered;
  // the stamp is left as it was.
  virtual int renderModulatedStereo(float* left, float* right, int blocks, int block, ParamLayers& params,
                                    SpanSteps& steps) noexcept {
    const std::uint32_t stamp = params.stamp;
    int rendered = 0;
    while (rendered < blocks) {
      params.stamp = stamp + static_cast<std::uint32_t>(rendered);
      renderStereo(left + rendered * block, right + rendered * block, block, params);
      ++rendered;
      steps.afterBlock();
      if (!isActive()) break;
    }
    params.stamp = stamp;
    return rendered;
  }
};

}  // namespace tavi::tm
