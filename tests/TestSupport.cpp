#include "TestSupport.h"
// Placeholder until the demo fixture lands.
