#include "storetest.h"
