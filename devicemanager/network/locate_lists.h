// The lists the Ethernet road of a discovery run builds from the locate replies, read together by
// index: responders[j] answered through the local adapter adapterOf[j] with the MAC text macOf[j]
// ("02:00:00:00:AB:CD"); macs holds every MAC text heard once, in order.
#pragma once

#include <string>
#include <vector>

namespace kx::dm {

struct LocateLists {
  std::vector<std::string> responders;
  std::vector<std::string> adapterOf;
  std::vector<std::string> macs;
  std::vector<std::string> macOf;  // the MAC text of each responder's reply
  void clear() {
    responders.clear();
    adapterOf.clear();
    macs.clear();
    macOf.clear();
  }
};

}  // namespace kx::dm
