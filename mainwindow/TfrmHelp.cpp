#include "TfrmHelp.h"

#include "Forms.h"
#include "TWebLabel.h"
#include "TfrmMemo.h"
#include "VersionRecord.h"

#include <QShowEvent>

FormInstance<TfrmHelp> frmHelp;

namespace {

QFont ArialBlack(int pixels)
{
    QFont type(QStringLiteral("Arial Black"));
    type.setPixelSize(pixels);
    // Where Arial Black is missing, the stand-in is at least as heavy.
    type.setWeight(QFont::Black);
    return type;
}

} // namespace

TfrmHelp::TfrmHelp(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    Label14->setFont(ArialBlack(21));
    lblVersie->setFont(ArialBlack(13));
    infoBox->setPlainText(QStringLiteral("Written by the Quorvelix developers\nDecember 2026"));
    tabContact->setPlainText(QStringLiteral("Quorvelix keeps short texts private: the text is encrypted under four "
                                            "keys of your own and saved as a .crp file.\n\n"
                                            "Report problems and ideas through the project's issue tracker. Please "
                                            "name the version shown above and the steps that led to the problem.\n\n"
                                            "Web: %1")
                                 .arg(TWebLabel::DefaultAddress()));
    btnSluiten->setDefault(true);
    setFixedSize(size());
    ConnectHandler(btnSluiten, &QPushButton::clicked, this, [this] { btnSluitenClick(); });
}

// Esc is the Close button.
void TfrmHelp::reject()
{
    Application->Guard([this] { btnSluitenClick(); });
}

void TfrmHelp::FormShow()
{
    lblVersie->setTextFormat(Qt::PlainText); // the file's own version record
    lblVersie->setText(QStringLiteral("Version: ") + GetVersionString());
    PageControlHelp->setCurrentWidget(tabAlgemeen);
}

// A hide, not close(): the title bar's close comes here through reject().
void TfrmHelp::btnSluitenClick()
{
    hide();
}
