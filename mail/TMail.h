#pragma once

#include "Forms.h"

#include "FileDialogs.h"
#include "ui_TMail.h"

#include "TForm.h"

class TNMSMTP;
class TRegIniFile;

// Set when a send is to stop trying to connect.
extern bool SendAborted;
extern TRegIniFile *SendSettings;

// The send window: the editor's text as one e-mail over SMTP, optionally enciphered first.
class TMail : public TForm, public Ui::TMail
{
    Q_OBJECT

public:
    explicit TMail(QWidget *parent = nullptr);

    TNMSMTP *NMSMTP;
    TOpenDialog OpenDialog;

    void btnVerzendenClick();
    void btnBijlagenClick();
    void btnAnnulerenClick();
    void FormShow() override;
    void FormActivate() override;
    void FormClose();
    void NMSMTPSuccess();
    void NMSMTPInvalidHost(bool &Handled);
    void NMSMTPConnectionFailed();
    void NMSMTPFailure();
    void NMSMTPAuthenticationFailed(bool &Handled);
    void edtServernameExit();
    void edtUsernameExit();
    void edtNameExit();
    void edtSenderExit();
    void edtReplyAdressExit();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnectHandlers();
    void Prepare();
    bool FieldsFilled() const;
    bool AddressesFit();
    bool Send(bool &encipheredHere);
    void SetStatus(const QString &text);
    void FitStatusBar();
    void EnableControls();
    void DecipherEditor();
    void StoreEdit(const QLineEdit *edit, const char *value);

    // The edits' focus leaves count as leaving the edit only while no send runs.
    bool sending_ = false;
    // A press's connect and transfer run; a close during a press cancels it.
    bool transfer_ = false;
    bool cancelled_ = false;
    // The Cancel came once the data's end had left: the server may have delivered the message.
    bool cancelledTooLate_ = false;
    // The date picker starts at today on the run's first showing only.
    bool shownBefore_ = false;
    // Where the status bar begins, and its height as laid out.
    int statusTop_ = 0;
    int statusHeight_ = 0;
};

extern FormInstance<TMail> Mail;
