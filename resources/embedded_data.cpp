#include "resources/embedded_data.h"
