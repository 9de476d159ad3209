#pragma once

#include "engine/model/project.h"

namespace tavi::tm {

/// The one-bar drum groove every fresh project starts from; seed 0, equal on every call.
Project buildDemoProject();

}  // namespace tavi::tm
