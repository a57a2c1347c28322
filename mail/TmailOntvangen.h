#pragma once

#include "Forms.h"

#include "FileDialogs.h"
#include "ui_TmailOntvangen.h"

#include "ReceiveCommands.h"
#include "TForm.h"

#include <functional>

class QMenu;
class QTimer;
class TNMPOP3;
class TRegIniFile;

// Set when Receive is to stop connecting and listing.
extern bool ReceiveAborted;
// Set while a message is read, so that its attachments are asked for.
extern bool OpeningMessage;
extern TRegIniFile *ReceiveSettings;

// The receive window: lists the subjects on a POP3 server, reads a message into the main window's
// editor, answers or deletes one.
class TmailOntvangen : public TForm, public Ui::TmailOntvangen
{
    Q_OBJECT

public:
    explicit TmailOntvangen(QWidget *parent = nullptr);

    TNMPOP3 *NMPOP3;
    QMenu *mailpopUpMenu;
    QAction *Beantwoorden1, *Verwijderen;
    QTimer *CloseTimer;
    TSaveDialog SaveDialog;

    void btnOphalenClick();
    void listBerichtenDblClick();
    void listBerichtenKeyDown(int key);
    void Beantwoorden1Click();
    void VerwijderenClick();
    void mailpopUpMenuPopup();
    void btnSluitenClick();
    void CloseTimerTimer();
    void FormCreate();
    void FormShow() override;
    void FormActivate() override;
    void FormClose();
    void NMPOP3InvalidHost(bool &Handled);
    void NMPOP3AuthenticationFailed(bool &Handled);
    void NMPOP3Disconnect();
    void NMPOP3Failure();
    void NMPOP3DecodeStart(QString &FileName);
    void edtServernameExit();
    void edtUsernameChange();
    void edtPasswordChange();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ConnectHandlers();
    void Receive();
    // The selected row, or -1.
    int SelectedRow() const;
    using Command = ReceiveCommands::Command;
    bool Run(Command command, const std::function<void()> &body);
    bool Deferred(Command command, int row);
    void RunPending();
    void Read(int row);
    void Reply(int row);
    void Delete(int row);
    // The message of that row; false when it failed quietly (abandoned by Close).
    bool Fetch(Command command, int row);
    // Whether the window was closed (hidden) while the last fetch ran.
    bool ClosedSinceFetch() const;
    void ShowInEditor(const QStringList &lines);
    void ShowFailure();
    void HideAndKeepConnection();
    void ReadPassword();
    void SavePassword();
    void NoSecretStore();

    // The password as typed. The secret store gets it a moment after the typing, in one write at a
    // time, since the store may ask the user something first; where no store answers, it is kept
    // for this run only.
    QString password_;
    QString storedPassword_;
    QTimer *savePassword_;
    bool writePending_ = false;
    bool writing_ = false;
    bool filling_ = false;
    bool secretStoreGone_ = false;
    ReceiveCommands commands_;
};

extern FormInstance<TmailOntvangen> mailOntvangen;
