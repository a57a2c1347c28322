#pragma once

#include <QStatusBar>

// A status bar that shows its message whole: wrapped over as many lines as the width asks, never cut
// off. The window gives it the height that MessageHeight names.
class TMessageBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TMessageBar(QWidget *parent = nullptr);

    // The height that shows the message whole at the bar's width; one line's at least.
    int MessageHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect MessageRect(int height) const;
};
