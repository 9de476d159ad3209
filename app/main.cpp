#include "app/program.h"
#include "engine/factory/factory_sample_source.h"

namespace {

// The factory samples that projects name come from the program itself.
const bool kFactorySamplesInstalled = (tavi::tm::useEmbeddedFactorySamples(), true);

}  // namespace

int main(int argc, char** argv) { return tavi::runProgram(argc, argv, tavi::openSystemAudio); }
