// KIVREL32, the playback program: reviews a recording. It runs with the Qt host on a desktop, or
// with the process script host when a test starts it (KX_UI_HOST=script).
#include "playback/program_main.h"

int main(int argc, char** argv) { return kx::pb::PlaybackMain(argc, argv, kx::pb::StandardPlaybackEdition()); }
