#include "dsp/TanhApprox.h"
