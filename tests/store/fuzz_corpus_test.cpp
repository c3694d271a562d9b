// Replays every input the fuzzers keep (seeds and what they found) through the same checks the
// fuzz targets make. Built with the sanitizers, this repeats the fuzzers' verdicts exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_checks.h"

namespace twinfold {
namespace {

std::vector<std::filesystem::path> CorpusFiles(const std::string& target) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder =
        std::filesystem::path(TWINFOLD_SOURCE_DIR) / "fuzz" / "corpus" / target;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, EveryInputKeepsTheProperties) {
    for (const std::string target : {"lzss", "data_file"}) {
        const auto files = CorpusFiles(target);
        EXPECT_FALSE(files.empty()) << target;
        for (const auto& file : files) {
            SCOPED_TRACE(file.string());
            const std::vector<uint8_t> input = ReadBytes(file);
            // Each target's inputs also go through the other's checks: a packed data file is an
            // LZSS stream, and an LZSS seed is a damaged data file.
            const char* lzss = fuzz::CheckLzss(input);
            EXPECT_EQ(lzss, nullptr) << lzss;
            const char* dataFile = fuzz::CheckDataFile(input);
            EXPECT_EQ(dataFile, nullptr) << dataFile;
        }
    }
}

}  // namespace
}  // namespace twinfold
