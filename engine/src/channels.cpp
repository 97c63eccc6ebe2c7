#include "kl_channels.h"
