#pragma once

class QLabel;
class QWidget;

// Fits the picture already put into image (a label child of holder) into the
// holder's inner area: at its own size, or, with bFit, shrunk to fit with its
// proportions kept when it is larger; centred with bCenter, else at the
// top-left corner.
void FitPicture(QWidget* holder, QLabel* image, bool bCenter, bool bFit);
