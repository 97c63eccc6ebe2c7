#include "kl_engine.h"
