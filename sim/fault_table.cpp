// Matching and counting of injected faults.
#include "sim/fault_table.h"

namespace kx::sim {

const Fault* FaultTable::fire(FaultKind kind, uint8_t letter, uint8_t argument) {
  // add() grows only faults_, so the counters catch up here, new ones starting at zero.
  seen_.resize(faults_.size());
  fired_.resize(faults_.size());
  for (size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    if (f.kind != kind) continue;
    if (f.letter != 0 && f.letter != letter) continue;
    if (f.argument != 0 && f.argument != argument) continue;
    // With skip 2, the third match is the first that can fire; a skipped or used-up entry leaves
    // the occasion to later ones.
    if (seen_[i]++ < f.skip) continue;
    if (f.times >= 0 && fired_[i] >= f.times) continue;
    ++fired_[i];
    return &f;
  }
  return nullptr;
}

// Looks at the kind alone: letter, argument, skip and times have no effect here.
const Fault* FaultTable::find(FaultKind kind) const {
  for (const Fault& f : faults_)
    if (f.kind == kind) return &f;
  return nullptr;
}

}  // namespace kx::sim
