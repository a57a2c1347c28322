#pragma once

#include <QStatusBar>

#include <functional>
#include <vector>

class TStatusBar;

class TStatusPanel
{
public:
    QString Text() const { return text_; }
    void setText(const QString &text);
    int Width() const { return width_; }

private:
    friend class TStatusBar;
    TStatusBar *bar_ = nullptr;
    QString text_;
    int width_ = 50;
};

// A status bar of fixed-width text panels. What a window draws on it (a progress bar) is painted
// by OnDrawn after the panels, in every paint.
class TStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TStatusBar(QWidget *parent = nullptr);

    void setPanelWidths(const std::vector<int> &widths);
    // From now on a panel widens, for the rest of the run, to show a text whole that its width would cut off;
    // the panels after it move along.
    void setPanelsFitTexts(bool fit) { fitTexts_ = fit; }
    int PanelCount() const { return int(panels_.size()); }
    TStatusPanel &Panel(int index) { return panels_.at(index); }
    void Repaint() { repaint(); }

    std::function<void(QPainter &)> OnDrawn;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where panel `index` is drawn, and its text within it.
    QRect PanelRect(int index) const;
    QRect TextRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class TStatusPanel;
    void Fit(TStatusPanel &panel);

    std::vector<TStatusPanel> panels_;
    bool fitTexts_ = false;
};
