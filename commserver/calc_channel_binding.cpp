// Loading of the calculated-channel library of the instance.
#include "commserver/calc_channel_binding.h"

#include <string>

namespace kx::server {

void CalcChannelBinding::load(const InstanceCode& code) {
  library_ = plat::Library::Load("KXCLC" + std::string(code.text()) + ".DLL");
  if (!library_) return;
  calcChan_ = reinterpret_cast<int32_t (*)(void*, int32_t, int32_t)>(
      library_.GetProcAddress("CalcChan"));
}

}  // namespace kx::server
