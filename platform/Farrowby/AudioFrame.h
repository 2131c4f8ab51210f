#pragma once
// One block of audio handed to the media engine's secondary (stethoscope) audio path.

#include <cstdint>
#include <vector>

struct AudioFrame {
    std::vector<std::uint8_t> data;  // capacity of the record: data.size() bytes
    std::uint32_t size = 0;          // bytes of audio held
    std::uint32_t timestamp = 0;     // in samples
};
