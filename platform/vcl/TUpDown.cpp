#include "TUpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent)
    , up_(new QToolButton(this))
    , down_(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {up_, down_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumSize(1, 1);
        layout->addWidget(button);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

int TUpDown::Position() const
{
    if (associate_) {
        bool whole = false;
        const int typed = associate_->text().trimmed().toInt(&whole);
        if (whole && typed >= min_ && typed <= max_)
            position_ = typed;
    }
    return position_;
}

void TUpDown::setPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
    if (associate_)
        associate_->setText(QString::number(position_));
}

void TUpDown::setAssociate(QLineEdit *edit)
{
    associate_ = edit;
    setPosition(position_);
}

void TUpDown::step(int by)
{
    const int before = Position();
    setPosition(before + by);
    if (position_ != before)
        Q_EMIT changed();
}
