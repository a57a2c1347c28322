#include "TNiveau.h"

#include "Forms.h"

#include <QShowEvent>

FormInstance<TNiveau> Niveau;

TNiveau::TNiveau(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    setFixedSize(size());
    UpDownMaxMSec->setMin(1), UpDownMaxMSec->setMax(255), UpDownMaxMSec->setPosition(255);
    UpDownMaxMSec->setAssociate(edtMaxMSec);
    UpDownSkipBytes->setMin(2), UpDownSkipBytes->setMax(32000), UpDownSkipBytes->setPosition(2);
    UpDownSkipBytes->setAssociate(edtSkipBytes);
    ConnectHandler(chkMaxTime, &QCheckBox::clicked, this, [this] { chkMaxTimeClick(); });
}

void TNiveau::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Application->Guard([this] { FormShow(); });
}

void TNiveau::chkMaxTimeClick()
{
    edtMaxMSec->setEnabled(chkMaxTime->isChecked());
    UpDownMaxMSec->setEnabled(chkMaxTime->isChecked());
}

void TNiveau::FormShow()
{
    chkMaxTimeClick();
}
