// Compiled against one layer's include folders: the header named by
// LM_PROBE_HEADER must be found only when that layer may use it.
#include LM_PROBE_HEADER
