// Placeholder so the Qt host library has a source until the host lands.
namespace ui::qt { int qtHostVersion() { return 1; } }
