// Arbitrary bytes through the data-file loader, as a packed file and as an unpacked layout.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = twinfold::fuzz::CheckDataFile({data, size})) {
        std::fprintf(stderr, "%s\n", fault);
        std::abort();
    }
    return 0;
}
