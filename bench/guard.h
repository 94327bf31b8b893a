// Runs a benchmark's body so that an error of an engine (a dbase::Error, a peer's failure) marks that
// benchmark as failed with its message, instead of ending the whole run.
#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <string>

namespace bench {

template <class Body>
void guarded(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

}  // namespace bench
