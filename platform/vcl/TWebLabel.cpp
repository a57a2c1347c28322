#include "TWebLabel.h"

#include "Registry.h"
#include "ShellApi.h"

#include <QMouseEvent>

TWebLabel::TWebLabel(QWidget *parent)
    : QLabel(parent)
{
    // A caption is shown as it is: markup in it must not become a link of its own beside OpenLink.
    setTextFormat(Qt::PlainText);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
    QFont type = font();
    type.setPointSize(10);
    type.setUnderline(true);
    setFont(type);
    setCursor(Qt::PointingHandCursor);
}

// Every assignment sets the underline, also of the value it already had.
void TWebLabel::setHover(bool hover)
{
    hover_ = hover;
    SetUnderline(!hover);
}

void TWebLabel::SetUnderline(bool underline)
{
    QFont type = font();
    type.setUnderline(underline);
    setFont(type);
}

void TWebLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (hover_)
        SetUnderline(true);
}

void TWebLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (hover_)
        SetUnderline(false);
}

void TWebLabel::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void TWebLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && isEnabled())
        Click();
}

void TWebLabel::Click()
{
    OpenLink();
}

QString TWebLabel::Prefix(TURLType type)
{
    switch (type) {
    case TURLType::lnFile:
        return QStringLiteral("file://");
    case TURLType::lnFtp:
        return QStringLiteral("ftp://");
    case TURLType::lnGopher:
        return QStringLiteral("gopher://");
    case TURLType::lnHttp:
        return QStringLiteral("http://");
    case TURLType::lnHttps:
        return QStringLiteral("https://");
    case TURLType::lnMailto:
        return QStringLiteral("mailto:");
    case TURLType::lnNews:
        return QStringLiteral("news:");
    case TURLType::lnTelnet:
        return QStringLiteral("telnet:");
    case TURLType::lnWais:
        return QStringLiteral("wais:");
    }
    return QString();
}

QString TWebLabel::DefaultAddress()
{
    const QString stored = TRegIniFile(QStringLiteral("Software"))
                               .ReadString(QStringLiteral("Quorvelix"), QStringLiteral("WebAddress"), QString())
                               .trimmed();
    // An empty value would open a bare "http://".
    return stored.isEmpty() ? QStringLiteral("quorvelix.example.org") : stored;
}

// The shell's answer is not examined: nothing is shown when it cannot open the address.
void TWebLabel::OpenLink()
{
    QString prefix = Prefix(linkTyp_);
    if (link_.isEmpty()) {
        prefix = Prefix(TURLType::lnHttp);
        link_ = DefaultAddress();
    }
    ShellExecute(window(), QStringLiteral("open"), prefix + link_);
}
