// KPVCARD, the memory-card edition of the playback program: reviews card recordings (also one the
// instrument is still writing) and data files. It runs with the Qt host on a desktop, or with the
// process script host when a test starts it (KX_UI_HOST=script).
#include "playback/kpvcard/card_program.h"
#include "playback/program_main.h"

int main(int argc, char** argv) { return kx::pb::PlaybackMain(argc, argv, kx::pb::card::CardProgramEdition()); }
