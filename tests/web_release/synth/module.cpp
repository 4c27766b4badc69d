// Nothing of its own: the module is the synthesiser's C face, linked as a Worker would load it.
#include "synth/Synth.h"
