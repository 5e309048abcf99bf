// Handing the opener's socket to the scan helper and to other processes. The opener serves the
// instance's descriptor endpoint ("KXsock" + instance code) and offers its socket; the offer's
// ticket and the opener's process id are kept in the block's transfer record, where kx_sopen
// finds them. dupError keeps its states: 0 the record is valid, -1 a restart is under way, other
// values the error of the failed offer.
#pragma once

#include <cstdint>
#include <string>

#include "driver/core/build_variant.h"

namespace kx::tcp {

struct SocketTransfer {
  uint32_t ticket;
  int32_t openerPid;
};

std::string SocketEndpointName();

// Offers this process's socket for the scan helper; sets dupError (0, or the error).
void HandToScanHelper(drv::SharedDriverBlock& b);
// Withdraws the offer (socket closed or changed).
void WithdrawOffer(drv::SharedDriverBlock& b);

// kx_sclose: closes this process's socket (and ends the socket library's start made for it).
void CloseHandedSocket();

// kx_sopen: 0, or the failure value (see the export).
uint32_t OpenHandedSocket(drv::SharedDriverBlock& b);

}  // namespace kx::tcp
