#include "vantory/llm/availability.h"
