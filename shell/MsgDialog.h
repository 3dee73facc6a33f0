#ifndef LOOMFIX_SHELL_MSGDIALOG_H
#define LOOMFIX_SHELL_MSGDIALOG_H

#include <QDialog>
#include <QPoint>

class QLabel;

// The application's one message box: frameless, 338 wide and at least 208
// high with a shadow (a thin border where no compositor draws translucent
// windows), a blue title strip by which it is dragged, a word-wrapped text
// and OK alone or OK and Cancel. A text longer than the box's usual room makes
// it taller. It destroys itself when closed; exec gives 1 for OK, 0 for
// Cancel or the close button.
class MsgDialog : public QDialog {
    Q_OBJECT
public:
    explicit MsgDialog(QWidget *parent = nullptr);

    // A modal notice with OK alone over parent, shown without waiting.
    static MsgDialog *showNotice(QWidget *parent, const QString &title, const QString &text);

    // Builds the content: okOnly true shows OK alone, false OK and Cancel.
    void Init(bool okOnly);
    // An empty title or text leaves the one shown unchanged.
    void setDlgInfo(const QString &title, const QString &text);

public slots:
    void okClick();
    void cancelClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The text's height is what its wrapped lines need, the box's height
    // follows.
    void fitText();

    QPoint dragOffset;
    bool dragging = false;
    QLabel *textLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QWidget *content = nullptr;
};

#endif
