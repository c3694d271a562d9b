// Arbitrary bytes through the LZSS decoder and compressor.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = twinfold::fuzz::CheckLzss({data, size})) {
        std::fprintf(stderr, "%s\n", fault);
        std::abort();
    }
    return 0;
}
