#pragma once

#include <cstdint>

class PropLoader;

// The progress callback of every upload; user is the LoaderSession whose
// progress display shows it. "Done" and "Error" close the display; every other
// stage moves it to trunc(100 / total * position) with the stage's name; "Done"
// fills the bar first. A Cancel on the display cancels the loader.
void ProgressToDialog(PropLoader* loader, int32_t stage, uint32_t position, uint32_t total,
                      void* user);

// The bar value for position of total: trunc(100 / total * position), at
// most 100.
int ProgressValue(uint32_t position, uint32_t total);

// The bar value a stage's report shows: full for "Done", otherwise
// ProgressValue(position, total).
int StageProgressValue(int32_t stage, uint32_t position, uint32_t total);
