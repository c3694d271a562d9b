#pragma once
// The properties every input must keep, shared by the fuzz targets and by the test that replays
// their corpora. Each check returns nullptr, or what went wrong.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "common/program_state.h"
#include "store/data_file.h"
#include "store/lzss.h"

namespace twinfold::fuzz {

// The bytes as a packed stream: refused or unpacked to exactly the announced size. The bytes as
// data: when they pack (at a level taken from the length), they unpack unchanged.
inline const char* CheckLzss(std::span<const uint8_t> input) {
    uint32_t announced = 0;
    const int header = HS_LZSS_Uncompress::GetUncompressedSize(input, announced);
    std::vector<uint8_t> out;
    if (HS_LZSS_Uncompress::Uncompress(input, out) == 0) {
        if (header != 0) return "unpacked a stream whose header was refused";
        if (out.size() != announced) return "unpacked size differs from the header";
    } else if (!out.empty()) {
        return "a refused stream left output behind";
    }

    std::vector<uint8_t> packed;
    const uint32_t level = static_cast<uint32_t>(input.size() % 6);
    if (HS_LZSS_Compress::Compress(input, packed, level) == 0) {
        if (input.size() < 32) return "packed data shorter than 32 bytes";
        if (packed.size() > input.size()) return "packed data grew";
        std::vector<uint8_t> back;
        if (HS_LZSS_Uncompress::Uncompress(packed, back) != 0) return "own stream refused";
        if (!std::equal(back.begin(), back.end(), input.begin(), input.end())) {
            return "round trip changed the data";
        }
    }
    return nullptr;
}

inline bool Untouched(const ProgramState& state) {
    const Settings defaults;
    return state.TaskList.empty() && state.settings.SkinIndex == defaults.SkinIndex &&
           state.settings.LanguageFile.empty() && state.window.PanelCopy1Width == 500;
}

// The bytes as a data file and as an unpacked layout: anything but a load leaves the state as it
// was; what loads writes out again in a form that reads back to the same layout.
inline const char* CheckDataFile(std::span<const uint8_t> input) {
    {
        ProgramState state;
        if (ParseDataFile(input, state) != DataFileResult::Loaded && !Untouched(state)) {
            return "a refused file changed the state";
        }
    }
    ProgramState state;
    if (ParseDataLayout(input, state) != DataFileResult::Loaded) {
        return Untouched(state) ? nullptr : "a refused layout changed the state";
    }
    const std::vector<uint8_t> layout = BuildDataLayout(state);
    ProgramState again;
    if (ParseDataLayout(layout, again) != DataFileResult::Loaded) return "own layout refused";
    if (BuildDataLayout(again) != layout) return "layout changed on a second round";
    std::vector<uint8_t> packed;
    if (HS_LZSS_Compress::Compress(layout, packed, 4) == 0) {
        ProgramState unpacked;
        if (ParseDataFile(packed, unpacked) != DataFileResult::Loaded) return "own file refused";
        if (BuildDataLayout(unpacked) != layout) return "file changed the layout";
    }
    return nullptr;
}

}  // namespace twinfold::fuzz
