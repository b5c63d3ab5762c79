#include "modPublic.h"
