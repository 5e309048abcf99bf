// Abortive close: SO_LINGER with a zero time makes close() send a reset.
#include <sys/socket.h>

#include "platform/socket_abort.h"

namespace plat {

bool AbortConnection(Socket& socket) {
  if (!socket.valid()) return false;
  linger option{1, 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_LINGER, &option, sizeof option);
  return socket.close();
}

}  // namespace plat
