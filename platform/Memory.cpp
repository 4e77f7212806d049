#include "Memory.h"

#include <malloc.h>

namespace platform {

void ShareOneArena() { mallopt(M_ARENA_MAX, 1); }

} // namespace platform
