#pragma once
// What the main window keeps for printing: the print job and the preview window, made on
// first use and kept, so that the preview's "Header and Footer" and zoom and the printer's
// set-up stay as the user left them.

#include "ui/UnitPreview.h"
#include "ui/cPrintJob.h"

#include <memory>

struct TMainPrintState {
    TPrintJob Job;
    std::unique_ptr<TFormPreview> Preview;
};
