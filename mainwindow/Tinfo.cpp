#include "Tinfo.h"

#include "Forms.h"
#include "TfrmMemo.h"
#include "VersionRecord.h"

#include <QKeyEvent>
#include <QShowEvent>

FormInstance<Tinfo> info;

// No parent: a window owned by the main window would be disabled with it.
Tinfo::Tinfo(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    infoBox->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    infoBox->viewport()->setCursor(Qt::ArrowCursor);
    QPalette face = infoBox->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    infoBox->setPalette(face);
    WebLabel1->setLinkTyp(TURLType::lnHttp);
    WebLabel1->setHover(false);
    QFont type = WebLabel1->font();
    type.setPixelSize(13);
    WebLabel1->setFont(type);
    WebLabel1->setLink(TWebLabel::DefaultAddress());
    WebLabel1->setText(WebLabel1->Link());
    // Only the address itself is the link, centred under the text.
    WebLabel1->adjustSize();
    WebLabel1->move((width() - WebLabel1->width()) / 2, WebLabel1->y());
    Button1->setDefault(true);
    setFixedSize(size());
    ConnectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// A hide by any means is the window's close: Ok, Esc, the title bar's button.
void Tinfo::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        Application->Guard([this] { FormClose(); });
}

void Tinfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Application->Guard([this] { FormKeyDown(27); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tinfo::FormShow()
{
    infoBox->setPlainText(QStringList{QStringLiteral("Quorvelix"), QStringLiteral("Version ") + GetVersionString(),
                                      QString(), QStringLiteral("Written by the Quorvelix developers"),
                                      QStringLiteral("December 2026")}
                              .join(u'\n'));
}

void Tinfo::FormActivate()
{
    frmMemo->setEnabled(false);
}

void Tinfo::FormClose()
{
    frmMemo->setEnabled(true);
}

void Tinfo::FormKeyDown(int key)
{
    if (key != 27)
        return;
    frmMemo->setEnabled(true);
    close();
}

void Tinfo::Button1Click()
{
    close();
}
