#include "TfrmVoorbeeld.h"

#include "Forms.h"

#include <QTimer>

TfrmVoorbeeld *frmVoorbeeld = nullptr;

TfrmVoorbeeld::TfrmVoorbeeld(QWidget *parent)
    : TForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , CloseTimer(new QTimer(this))
{
    setupUi(this);
    setFixedSize(Image1->size());
    CloseTimer->setInterval(5000);
    ConnectHandler(CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    CloseTimer->start();
}

void TfrmVoorbeeld::CloseTimerTimer()
{
    close();
}
