#ifndef LOOMFIX_RESULTS_LISTITEMEX_H
#define LOOMFIX_RESULTS_LISTITEMEX_H

#include <QString>
#include <QWidget>

class QLabel;

// A category row of the result page's list: icon, name (with the count once
// known) and a loading animation. All rows step one shared frame number, so
// rows animating together show interleaved frames.
class ListItemEx : public QWidget {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 26;
    static constexpr int FRAME_INTERVAL_MS = 200;
    static constexpr int FRAME_COUNT = 8;

    explicit ListItemEx(QWidget *parent = nullptr);
    void Init(const QString &iconPath, const QString &text);
    void startGif();
    void stopGif();
    void updateLabelText(const QString &text);
    QString getLabelText() const;

    bool isAnimating() const { return timerId != 0; }
    int animationTimerId() const { return timerId; }
    QLabel *animationLabel() const { return gifLabel; }
    // The frame the next tick of any row shows (1 to 8).
    static int nextFrame();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *iconLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *gifLabel = nullptr;
    int timerId = 0;
};

// A group label row of the result page's list.
class ListLabelItem : public QWidget {
    Q_OBJECT
public:
    explicit ListLabelItem(QWidget *parent = nullptr);
    void Init(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif
