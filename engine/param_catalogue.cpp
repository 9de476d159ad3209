/*
 * Joins a row table picked by machine kind and the chain table shared by all kinds into one index
 * space, without building a combined list. Index lookup, id lookup and the reset of a sound all
 * place the first chain row right after the last machine row, so an index means the same to each
 * of them.
 */
#include "engine/param_catalogue.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/core/machine_params.h"

namespace tavi::tm {
namespace {

std::span<const ParamInfo> machineRows(MachineKind kind) noexcept {
  switch (kind) {
    case MachineKind::Sample: return sampleParams;
    case MachineKind::Va: return vaParams;
    case MachineKind::Granular: return granularParams;
    default: return drumParams;
  }
}

std::span<const ParamInfo> chainRows() noexcept { return chainParams; }

constexpr ParamInfo kEmptyParam{"", 0.0f, 0.0f, 0.0f, "", paramContinuous, nullptr, nullptr};

int indexOfId(std::span<const ParamInfo> rows, const char* id) noexcept {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (std::strcmp(rows[i].id, id) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::uint32_t paramCountForKind(MachineKind kind) noexcept {
  return static_cast<std::uint32_t>(machineRows(kind).size() + chainRows().size());
}

ParamInfo paramInfoAt(MachineKind kind, int index) noexcept {
  const auto machine = machineRows(kind);
  const auto chain = chainRows();
  if (index < 0) return kEmptyParam;
  const auto i = static_cast<std::size_t>(index);
  if (i < machine.size()) return machine[i];
  // Index i is at least the machine's row count here, so the subtraction cannot wrap. With 10
  // machine rows, index 12 reads chain row 2.
  if (i - machine.size() < chain.size()) return chain[i - machine.size()];
  return kEmptyParam;
}

int paramIndexById(MachineKind kind, const char* id) noexcept {
  if (id == nullptr) return -1;
  const auto machine = machineRows(kind);
  if (const int row = indexOfId(machine, id); row >= 0) return row;
  if (const int row = indexOfId(chainRows(), id); row >= 0) return static_cast<int>(machine.size()) + row;
  return -1;
}

void resetSound(Sound& sound, MachineKind kind) noexcept {
  sound.machine = kind;  // kept as given, even past the four kinds
  // Clears entries past this kind's rows, which would otherwise keep values of a kind with more
  // parameters.
  sound.params.fill(0.0f);
  const auto machine = machineRows(kind);
  const auto chain = chainRows();
  auto out = sound.params.begin();
  // Writes unchecked, so both tables together must fit into params.
  for (const ParamInfo& row : machine) *out++ = row.defaultValue;
  for (const ParamInfo& row : chain) *out++ = row.defaultValue;
}

}  // namespace tavi::tm
