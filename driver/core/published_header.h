// The acquisition header a running acquisition (or a playback view) publishes in the shared
// block for the other programs of the instance, and the bounded copies readers take of it.
#pragma once

#include <cstdint>

#include "driver/core/build_variant.h"

namespace kx::drv {

// Whether a header is published (the mark a publication sets once its image is in place).
bool IsHeaderPublished(const SharedDriverBlock& block);

// What set_acq_header stores for a publication, without its announcement: the first after a
// withdrawal fixes publishedLength; the image, its length and the change word are in place
// before the block shows the header as published, so a reader that finds it published never
// copies an image that is not there yet.
void StorePublishedHeader(SharedDriverBlock& block, const void* image, uint32_t length);

// Number of bytes a copy of `length` bytes from `position` may take: at most the length fixed by
// the first publication, never beyond what the latest publication wrote, never outside the
// image; 0 for a negative position.
uint32_t HeaderCopyLength(const SharedDriverBlock& block, int32_t position, uint32_t length);

// kx_copy_header: 0 while nothing is published; else copies HeaderCopyLength bytes from position,
// returns the change word as it stood and clears the clearMask bits in it.
uint16_t CopyPublishedHeader(SharedDriverBlock& block, int32_t position, void* destination,
                             uint32_t length, uint16_t clearMask);

// kx_copy_header32 for callers whose layout has 2 extra bytes at offset gap.
uint16_t CopyPublishedHeader32(SharedDriverBlock& block, uint32_t gap, uint32_t position,
                               void* destination, uint32_t length, uint16_t clearMask);

}  // namespace kx::drv
