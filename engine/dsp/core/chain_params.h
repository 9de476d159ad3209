#pragma once

#include <iterator>

#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/core/param_info.h"
#include "engine/dsp/core/tempo_division.h"

// Parameters of the voice chain that every sound shares. In a sound's combined
// index they follow the machine's own rows: chain row j sits at paramCount + j.
namespace tavi::tm {

namespace param_choices {
inline constexpr const char* ampSyncLabels[] = {"seconds", "tempo"};
inline constexpr const char* ampSyncTokens[] = {"free", "sync"};
inline constexpr const char* driveShapes[] = {"cubic", "tanh", "fold"};
}  // namespace param_choices

inline constexpr ParamInfo chainParams[] = {
    param_rows::value("ts_attack", -1, 1, 0),
    param_rows::value("ts_sustain", -1, 1, 0),
    param_rows::value("flt_cutoff", 20, 20000, 20000, "Hz"),
    param_rows::value("flt_reso", 0, 1, 0),
    param_rows::choice("flt_type", 2, 0, param_choices::filterModeLabels, param_choices::filterModeTokens),
    param_rows::value("amp_attack", 0, 2, 0, "s"),
    param_rows::value("amp_hold", 0, 2, 2, "s"),
    param_rows::value("amp_decay", 0, 8, 8, "s"),
    param_rows::value("fx_drive", 1, 16, 1, "x"),
    param_rows::choice("fx_shape", 2, 0, param_choices::driveShapes, param_choices::driveShapes),
    param_rows::value("fx_crush", 1, 16, 16, "bits"),
    param_rows::value("fx_srr", 0, 1, 0),
    param_rows::value("flt2_cutoff", 20, 20000, 20000, "Hz"),
    param_rows::value("flt2_reso", 0, 1, 0),
    param_rows::choice("flt2_type", 2, 0, param_choices::filterModeLabels, param_choices::filterModeTokens),
    param_rows::choice("amp_sync", 1, 0, param_choices::ampSyncLabels, param_choices::ampSyncTokens),
    param_rows::choice("amp_atk_div", 9, 2, tempoDivisionLabels, tempoDivisionTokens),
    param_rows::choice("amp_dec_div", 9, 5, tempoDivisionLabels, tempoDivisionTokens),
    param_rows::value("space_size", 0, 1, 0.35f),
    param_rows::value("space_mix", 0, 1, 0),
    param_rows::value("space_damp", 0, 1, 0.5f),
    param_rows::choice("voice_rev", 1, 0, param_choices::directionLabels, param_choices::directionTokens),
};

// Chain rows by name, for code that reads them (row = base + ChainParam).
enum ChainParam : int {
  chainTsAttack = 0,
  chainTsSustain,
  chainFltCutoff,
  chainFltReso,
  chainFltType,
  chainAmpAttack,
  chainAmpHold,
  chainAmpDecay,
  chainFxDrive,
  chainFxShape,
  chainFxCrush,
  chainFxSrr,
  chainFlt2Cutoff,
  chainFlt2Reso,
  chainFlt2Type,
  chainAmpSync,
  chainAmpAtkDiv,
  chainAmpDecDiv,
  chainSpaceSize,
  chainSpaceMix,
  chainSpaceDamp,
  chainVoiceRev,
};

static_assert(std::size(chainParams) == 22);

// Number of voice-chain parameters (22).
constexpr int chainParamCount() noexcept { return static_cast<int>(std::size(chainParams)); }

// Row j (0..21, trusted) of the chain table.
constexpr const ParamInfo* chainParamInfo(int j) noexcept { return &chainParams[j]; }

}  // namespace tavi::tm
