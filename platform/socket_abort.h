// Abortive close of a TCP connection: the peer sees the connection reset (10054) instead of an
// orderly end of stream. Used where a dropped link has to be reproduced, e.g. by the simulator.
#pragma once

#include "platform/socket.h"

namespace plat {

// Sets a zero linger time and closes the socket, so that the system sends a reset.
bool AbortConnection(Socket& socket);

}  // namespace plat
