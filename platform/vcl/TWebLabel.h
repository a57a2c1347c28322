#pragma once

#include <QLabel>

// Which scheme goes in front of a link label's address.
enum class TURLType { lnFile, lnFtp, lnGopher, lnHttp, lnHttps, lnMailto, lnNews, lnTelnet, lnWais };

// A label that acts as a hyperlink: blue, underlined, the hand cursor; a click hands the scheme and
// the address to the shell. With Hover the underline shows only while the mouse is over the label.
class TWebLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Link READ Link WRITE setLink)
    Q_PROPERTY(bool Hover READ Hover WRITE setHover)

public:
    explicit TWebLabel(QWidget *parent = nullptr);

    QString Link() const { return link_; }
    void setLink(const QString &link) { link_ = link; }
    TURLType LinkTyp() const { return linkTyp_; }
    void setLinkTyp(TURLType type) { linkTyp_ = type; }
    bool Hover() const { return hover_; }
    void setHover(bool hover);

    // The label's click: opens the link, and raises nothing a handler could hook.
    void Click();
    void OpenLink();

    static QString Prefix(TURLType type);
    // The web address setting ("WebAddress" under Software\Quorvelix), used when the link is empty.
    static QString DefaultAddress();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetUnderline(bool underline);

    TURLType linkTyp_ = TURLType::lnHttp;
    bool hover_ = false;
    QString link_;
    bool pressed_ = false;
};
