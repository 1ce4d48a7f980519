#pragma once

#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"

#include <QFont>
#include <QSize>

// The program's windows, as the original's dialog templates.
extern const DialogTemplate kMainTemplate;            // 102, the main window
extern const DialogTemplate kPersonalTemplate;        // 129
extern const DialogTemplate kDocumentTemplate;        // 130
extern const DialogTemplate kForeignPassportTemplate; // 131, the same controls as 130
extern const DialogTemplate kChildrenTemplate;        // 132
extern const DialogTemplate kWorkPlacesTemplate;      // 133
extern const DialogTemplate kChildTemplate;           // 135, "Данные о ребенке"
extern const DialogTemplate kWorkPlaceTemplate;       // 136, "Место работы"

// The units every window is laid out in. The pages lie inside the main window,
// so all templates share one set of units, wide enough for all their labels.
DialogUnits TemplateUnits(const QFont &font);

// `font`, or the largest smaller size of it at which the main window, its
// frame and its status line included, fits in `available`: on a small or
// strongly scaled screen every control stays on the screen and within reach.
// Never below 6 points, where the labels could no longer be read.
QFont FontFittingTemplate(const QFont &font, QSize available);
