#include "bench/documents/open_save_bench.h"

// Opens and saves of documents with one long list whose every item the open keeps as written:
// the time each takes should grow with the list, not with its square. Each case runs at 1,000
// and 10,000 items, so the two figures side by side show the growth.

namespace tavi::tm {
namespace {

using namespace bench;
using growing::lanesWithKeptPoints;  // each lane's one point a pair, kept as written
using growing::numberTags;

#define TAVI_LONG_LIST(name, make)                                                                   \
    BENCHMARK_CAPTURE(BM_Open, name, make)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_Save, name, make)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)

TAVI_LONG_LIST(LanesWithKeptPoints, lanesWithKeptPoints);
TAVI_LONG_LIST(NumberTags, numberTags);

}  // namespace
}  // namespace tavi::tm
