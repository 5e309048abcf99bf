// What one process keeps for its serial link to the instrument: its port (opened by kx_open or
// handed over with kx_sopen), the exchange over it, the port settings saved at open, the
// descriptor server through which other processes obtain the port, and the rate values of the
// family fixed at open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/core/build_variant.h"
#include "driver/serial/command_exchange.h"
#include "driver/serial/port_link.h"
#include "driver/link/sample_rate.h"
#include "platform/fd_passing.h"
#include "platform/serial_port.h"

namespace kx::serial {

using link::RateFamily;
using link::RateLimits;
using link::RateState;
using link::rateLimitsFor;

struct SerialProcess {
  SerialProcess();
  plat::SerialPort port;
  PortLink link{port};
  CommandExchange exchange;
  // Saved at open, restored by ClosePort.
  SavedLinkSettings saved;
  // Offers this process's port to other processes (kx_sopen); openingHandle holds the ticket.
  plat::DescriptorServer server;
  plat::DescriptorTicket ticket = 0;
  // Rate values fixed by this process's kx_open.
  RateFamily family = RateFamily::other;
  double clockBase = 16000000.0;
  double maxRate = 0;
  double baudReal = 0;
};

SerialProcess& Serial();

// Endpoint name of the instance's port hand-over ("KXport" + instance code).
std::string PortEndpointName();


// Port set-up for the family (8N1, flags, speed rules); false when SetCommState failed.
bool ConfigurePortState(drv::SharedDriverBlock& b);
// Restores what the open changed and closes the port (nothing when it is not open).
void ClosePort(drv::SharedDriverBlock& b);
// Sets the port's speed (after a 'B' command was echoed) and purges.
bool SetPortSpeed(drv::SharedDriverBlock& b, uint32_t baud);

// Offers this process's port for kx_sopen and stores the ticket as openingHandle; with fd -1
// withdraws the offer.
void OfferPort(drv::SharedDriverBlock& b, int fd);

}  // namespace kx::serial
