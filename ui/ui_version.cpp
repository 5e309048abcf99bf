// Placeholder so the core library has a source until the first service lands.
namespace ui { int uiLayerVersion() { return 1; } }
