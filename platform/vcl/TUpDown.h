#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Up-down buttons bound to an edit: a click moves the position one step within Min and Max (no
// wrap) and writes it into the edit.
class TUpDown : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int min READ Min WRITE setMin)
    Q_PROPERTY(int max READ Max WRITE setMax)
    Q_PROPERTY(int position READ Position WRITE setPosition)

public:
    explicit TUpDown(QWidget *parent = nullptr);

    int Min() const { return min_; }
    void setMin(int min) { min_ = min; }
    int Max() const { return max_; }
    void setMax(int max) { max_ = max; }
    // With an edit bound, a whole number within the range typed there is the position; other text
    // leaves the position as it was.
    int Position() const;
    void setPosition(int position);
    QLineEdit *Associate() const { return associate_; }
    void setAssociate(QLineEdit *edit);

Q_SIGNALS:
    void changed();

private:
    void step(int by);

    int min_ = 0;
    int max_ = 100;
    mutable int position_ = 0;
    QLineEdit *associate_ = nullptr;
    QToolButton *up_;
    QToolButton *down_;
};
