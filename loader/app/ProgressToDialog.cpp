#include "loader/app/ProgressToDialog.h"

#include "loader/app/LoaderSession.h"

#include <cmath>

// The bar value for position of total, 0 to 100.
int ProgressValue(uint32_t position, uint32_t total) {
    if (total == 0) {
        return 0;
    }
    double value = std::trunc((100.0 / total) * position);
    // A position past the total would push the bar past its end.
    return value > 100.0 ? 100 : static_cast<int>(value);
}

int StageProgressValue(int32_t stage, uint32_t position, uint32_t total) {
    return stage == PropLoader::STAGE_DONE ? 100 : ProgressValue(position, total);
}

void ProgressToDialog(PropLoader* loader, int32_t stage, uint32_t position, uint32_t total,
                      void* user) {
    auto* session = static_cast<LoaderSession*>(user);
    if (stage == PropLoader::STAGE_DONE || stage == PropLoader::STAGE_ERROR) {
        // The bar ends full when the upload is done.
        if (stage == PropLoader::STAGE_DONE && session->progress) {
            session->progress->Update(100, PropLoader::StageName(stage));
        }
        session->progress.reset();
        return;
    }
    if (session->progress) {
        session->progress->Update(ProgressValue(position, total), PropLoader::StageName(stage));
        if (session->progress->WasCancelled()) {
            loader->Cancel();
        }
    }
}
