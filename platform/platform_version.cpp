// Placeholder translation unit so the library has a source until the services land.
namespace plat { int platformLayerVersion() { return 1; } }
