// kv_art holds nothing but the embedded pictures (:/art/...); this unit gives the static library
// an object file of its own, as a library target needs one.
namespace kv::art {
const char *resourcePrefix() { return ":/art/"; }
}
