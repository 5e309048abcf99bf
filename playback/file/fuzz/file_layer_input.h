// One input of the file layer's fuzz harness, shared by the libFuzzer target and the corpus
// replay under CTest. The input is a data file and its three side files:
//   u16 .KVE length | u16 .KVN length | u16 .KVU length | .KVE | .KVN | .KVU | the data file
// (lengths are cut to what the input holds). The files are written into `folder` and opened
// through the layer's entry points: the open (header reading, side files, annotations), the
// event marks and their comments, the growing-file refresh, sample words through the block reader
// (packed files through their rebuilt view), the stepper at two compressions and time positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::pb::fuzz {

// Runs the input; the program's exceptions end it as the window procedure would.
void RunFileLayerInput(const std::uint8_t* data, std::size_t size, const std::string& folder);

}  // namespace kx::pb::fuzz
