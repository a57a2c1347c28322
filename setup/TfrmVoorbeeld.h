#pragma once

#include "ui_TfrmVoorbeeld.h"

#include "TForm.h"

class QTimer;

// The example of the launcher in the desktop's application menu. Its timer runs from Setup's start
// and every tick hides the window, so a window just shown goes at the next tick.
class TfrmVoorbeeld : public TForm, public Ui::TfrmVoorbeeld
{
    Q_OBJECT

public:
    explicit TfrmVoorbeeld(QWidget *parent = nullptr);

    void CloseTimerTimer();

    QTimer *CloseTimer;
};

extern TfrmVoorbeeld *frmVoorbeeld;
