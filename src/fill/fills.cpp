// Placeholder bodies until the fills land; replaced by one file per fill.
#include "fills.h"

void fillRecursive(std::int16_t, std::int16_t) {}
void fillByQueue(std::int16_t, std::int16_t) {}
void fillByStack(std::int16_t, std::int16_t) {}
void fillSpans(std::int16_t, std::int16_t) {}
