#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/factory/demo_project.h"
#include "engine/samples/sample_loading.h"
#include "storage/zip/zip_reader.h"

namespace tavi::tm::testing {

/// Samples by name: the name of a slot and the WAV bytes of its audio.
using NamedSamples = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

/// The instance document a save writes of the demo project with these samples in its first slots
/// and this seed.
inline std::vector<std::uint8_t> demoDocumentWith(const NamedSamples& samples, std::uint64_t seed) {
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    project->seed = seed;
    project->slotCount = static_cast<std::uint8_t>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        copyToField(project->slots[i].name, samples[i].first);
        EXPECT_TRUE(loadSlotFromWavBytes(pool, static_cast<std::int32_t>(i), samples[i].second));
    }
    const std::vector<std::uint8_t> saved = serialiseProjectPackage(*project, pool);
    const ZipReadResult read = readZip(saved.data(), saved.size(), nullptr, kProjectZipLimits);
    EXPECT_TRUE(read.ok && !read.entries.empty() && read.entries[0].name == "instance.json");
    return read.entries.empty() ? std::vector<std::uint8_t>{} : read.entries[0].data;
}

}  // namespace tavi::tm::testing
