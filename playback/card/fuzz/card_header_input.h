// One input of the card header reader's fuzz harness, shared by the libFuzzer target and the
// corpus replay under CTest. The input is a card recording (.KVD): it is written into `folder`
// and opened through the memory-card edition (header, count ranges, time repair, end of data,
// the mark search), then its sample words are read through the circular block reader, the
// stepper wraps a long operation, times are computed and found, and the file is refreshed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::pb::card::fuzz {

// Runs the input; the program's exceptions end it as the window procedure would.
void RunCardHeaderInput(const std::uint8_t* data, std::size_t size, const std::string& folder);

}  // namespace kx::pb::card::fuzz
