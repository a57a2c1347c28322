#include "TfrmSleutel.h"

#include "Forms.h"
#include "Pictures.h"
#include "SysUtils.h"
#include "TfrmMemo.h"

#include <QFileInfo>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

FormInstance<TfrmSleutel> frmSleutel;

TfrmSleutel::TfrmSleutel(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    btnOpenen = AddToolButton(ToolBar1, QStringLiteral(":/images/keys-open.svg"), QStringLiteral("Open keys"));
    btnOpslaan = AddToolButton(ToolBar1, QStringLiteral(":/images/keys-save.svg"), QStringLiteral("Save keys"));
    btnOpenen->setCursor(Qt::PointingHandCursor);
    btnOpslaan->setCursor(Qt::PointingHandCursor);
    const int ranges[4][2] = {{5, 127}, {7, 31}, {10, 254}, {1, 1000}};
    TUpDown *const upDowns[] = {UpDown1, UpDown2, UpDown3, UpDown4};
    QLineEdit *const edits[] = {edtSleutel1, edtSleutel2, edtSleutel3, edtSleutel4};
    for (int i = 0; i < 4; ++i) {
        upDowns[i]->setMin(ranges[i][0]), upDowns[i]->setMax(ranges[i][1]);
        upDowns[i]->setPosition(ranges[i][0]);
        upDowns[i]->setAssociate(edits[i]);
    }
    btnOk->setDefault(true);
    setFixedSize(size());
    ConnectHandler(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    ConnectHandler(btnAnnuleren, &QPushButton::clicked, this, [this] { btnAnnulerenClick(); });
    ConnectHandler(btnOpenen, &QToolButton::clicked, this, [this] { btnOpenenClick(); });
    ConnectHandler(btnOpslaan, &QToolButton::clicked, this, [this] { btnOpslaanClick(); });
}

// Shown, the window takes the keyboard: Enter is OK and Esc is Annuleren, never the editor's.
void TfrmSleutel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnMainWindow();
    Application->Guard([this] { FormShow(); });
    raise();
    activateWindow();
}

void TfrmSleutel::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    followMainWindow_ = false;
}

void TfrmSleutel::CentreOnMainWindow()
{
    if (frmMemo && frmMemo->isVisible())
        CentreOn(this, frmMemo);
}

void TfrmSleutel::ShowCentredOnMainWindow()
{
    show();
    followMainWindow_ = true;
}

// At the start the desktop places and activates the main window after this window showed: it
// follows the main window there, and takes the keyboard back once.
void TfrmSleutel::MainWindowPlaced(bool activated)
{
    if (!followMainWindow_ || !isVisible())
        return;
    CentreOnMainWindow();
    if (!activated)
        return;
    followMainWindow_ = false;
    raise();
    activateWindow();
}

// Esc is the Cancel button.
void TfrmSleutel::reject()
{
    Application->Guard([this] { btnAnnulerenClick(); });
}

void TfrmSleutel::FormShow()
{
    if (isVisible())
        btnOk->setFocus();
    edtSleutel1->setText(frmMemo->CodeKey1->text());
    edtSleutel2->setText(frmMemo->codeKey2->text());
    edtSleutel3->setText(frmMemo->codeKey3->text());
    edtSleutel4->setText(frmMemo->CodeKey4->text());
}

// Into the main window's controls, never straight into the keys in force.
void TfrmSleutel::TakeKeysOver()
{
    QLineEdit *const edits[] = {edtSleutel1, edtSleutel2, edtSleutel3, edtSleutel4};
    TUpDown *const scales[] = {frmMemo->Scale1, frmMemo->scale2, frmMemo->Scale3, frmMemo->Scale4};
    QLineEdit *const keys[] = {frmMemo->CodeKey1, frmMemo->codeKey2, frmMemo->codeKey3, frmMemo->CodeKey4};
    for (int i = 0; i < 4; ++i)
        scales[i]->setPosition(StrToInt(edits[i]->text()));
    for (int i = 0; i < 4; ++i)
        keys[i]->setText(edits[i]->text());
}

void TfrmSleutel::btnOkClick()
{
    TakeKeysOver();
    const QString argument = ParamStr(1);
    if (!argument.isEmpty() && QFileInfo(argument).isFile() &&
        QFileInfo(argument).suffix().toUpper() == QLatin1String("CRP"))
        frmMemo->OpenTarvikFile(argument);
    hide();
}

void TfrmSleutel::btnAnnulerenClick()
{
    hide();
}

void TfrmSleutel::btnOpenenClick()
{
    frmMemo->imgCodeOpenenClick();
}

void TfrmSleutel::btnOpslaanClick()
{
    TakeKeysOver();
    frmMemo->imgCodeOpslaanClick();
}
