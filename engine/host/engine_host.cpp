#include "engine/host/engine_host.h"

#include "engine/samples/sample_table_builder.h"

namespace tavi {

void EngineHost::publishSampleTable() {
  tableIndex ^= 1u;
  tm::SampleTable& table = tables[tableIndex];
  // Two publications within one audio block would otherwise rebuild the
  // table that block is still reading.
  engine.waitUntilTableFree(&table);
  tm::buildSampleTable(pool, table, project.slots);
  engine.setSampleTable(&table);
}

std::uint32_t EngineHost::raiseReleaseRequest() noexcept {
  return engine.releaseRequests.fetch_add(1, std::memory_order_acq_rel) + 1;
}

}  // namespace tavi
