// The playback benchmarks' recording.
#include "playback_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/channel_record.h"
#include "common/data_file_header.h"

namespace kx::bench {

// A finished recording of `bytes` sample bytes: header, 29 records, samples, no trailer.
void WriteRecording(const std::string& path, std::uint64_t bytes, unsigned channels) {
  DataFileHeader h{};
  h.channelCount = static_cast<std::uint16_t>(channels);
  h.rateDivisor = 1;
  h.channelTableOffset = kChannelTableOffset;
  h.channelRecordSize = kChannelRecordSize;
  h.headerSize = static_cast<std::uint16_t>(headerSizeFor(kSmallHeaderRecords));
  // The header field has 32 bits while the loop below counts in 64, so `bytes` must stay below 4
  // GiB for the header to agree with the samples.
  h.dataBytes = static_cast<std::uint32_t>(bytes);
  h.screenFormat = 1;
  h.slotsAndGrid = 1;
  h.stripCount = 4;
  h.sampleInterval = 0.001;
  h.compressionSetting = 1;
  std::vector<char> header(h.headerSize, 0);
  std::memcpy(header.data(), &h, sizeof h);
  for (unsigned i = 0; i < kSmallHeaderRecords; ++i) {
    // Records past `channels` carry number 0: with 8 channels, records 0 to 7 carry 1 to 8 and the
    // rest 0.
    const ChannelRecord r = makeDefaultChannelRecord(static_cast<std::uint8_t>(i < channels ? i + 1 : 0));
    std::memcpy(header.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i, &r, sizeof r);
  }
  const std::uint16_t mark = HEADER_END_MARK;
  std::memcpy(header.data() + h.headerSize - 2, &mark, 2);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (::write(fd, header.data(), header.size()) < 0) return;
  std::vector<std::int16_t> chunk(1 << 19);
  // Computed from the index alone, so each run writes the same samples; the mask keeps the low two
  // bits clear. For i = 1 the shifted product is 20737779, its low 16 bits are 28403, and 28400 is
  // stored.
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::int16_t>(((i * 2654435761u) >> 7) & 0xFFFC);
  // The same 1 MiB block is repeated and the last write cut to what remains: 1.5 MiB takes one
  // full write and one of 512 KiB.
  for (std::uint64_t done = 0; done < bytes; done += 2 * chunk.size()) {
    if (::write(fd, chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(2 * chunk.size(), bytes - done))) < 0) break;
  }
  ::close(fd);
}

}  // namespace kx::bench
