#pragma once

#include <QLabel>

// A picture that acts on a click, as the command images of the windows do. A grey twin shows the
// same picture drawn greyed.
class TImage : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    Q_PROPERTY(bool greyed READ greyed WRITE setGreyed)

public:
    explicit TImage(QWidget *parent = nullptr);

    QString picture() const { return picture_; }
    void setPicture(const QString &resource);
    bool greyed() const { return greyed_; }
    void setGreyed(bool greyed);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    QString picture_;
    bool greyed_ = false;
    bool pressed_ = false;
};
