#pragma once

#include <span>
#include <string>
#include <string_view>

#include "clip/param_values.h"
#include "documents/state/document_numbers.h"
#include "engine/model/machine_kind.h"
#include "engine/model/sample_slot.h"
#include "engine/model/sound.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// Parameter look-ups shared by the sections of the state document.

/// The combined index of the parameter id for the machine, or -1. A key holding a NUL byte
/// names no parameter, although its C-string prefix might.
inline int paramIndexOf(MachineKind kind, std::string_view id) {
    if (id.find('\0') != std::string_view::npos) return -1;
    return paramIndexById(kind, std::string(id).c_str());
}

/// The id of the combined index for the machine; empty outside its catalogue.
inline std::string_view paramIdAt(MachineKind kind, int index) {
    const char* id = paramInfoAt(kind, index).id;
    return id == nullptr ? std::string_view() : std::string_view(id);
}

/// Reads a document value for the sound's parameter. A NaN is no value; a number past the float
/// range reads as the largest float, which the open brings into the parameter's range.
inline bool readCheckedParamValue(const Sound& sound, int param, const JsonValue& value,
                                  std::span<const SampleSlot> slots, float& out) {
    return readParamValue(sound, param, value, slots, out);
}

}  // namespace tavi::tm
