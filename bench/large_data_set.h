// A full MISSIVA data set whose address book and letters are the cached large tables (hard-linked), for
// the benchmarks of the windows.
#pragma once

#include <string>

namespace bench {

// The data directory named `name` in the cache, made once per process. A benchmark that writes to the
// address book asks for a copy of it, so that the cached table stays as every other benchmark expects.
const std::string& largeDataSet(const std::string& name, bool copyAddresses = false);

}  // namespace bench
