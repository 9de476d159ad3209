#pragma once

#include <memory>
#include <string>

#include "documents/state/project_state.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"

namespace tavi::tm::testing {

/// The records a project open fills, fresh as the editor hands them over, and what it said.
struct OpenedRecords {
    std::unique_ptr<Project> project = makeProjectRecord();
    SamplePool pool;
    Diagnostics diagnostics;
    std::string error;
    bool ok = false;
};

}  // namespace tavi::tm::testing
