#ifndef LOOMFIX_RESULTS_OPTIONITEM_H
#define LOOMFIX_RESULTS_OPTIONITEM_H

#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QString>

// A push button painted as a selectable tab: a picture above a caption, and
// a green bar under the selected tab.
class OptionItem : public QPushButton {
    Q_OBJECT
public:
    explicit OptionItem(QWidget *parent = nullptr);

    // image: shown while not selected; selectedImage: while selected.
    void Init(const QString &imagePath, const QString &selectedImagePath, const QString &caption);
    void changeStatus(bool selected);
    bool isSelect() const { return selected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption;
    QPixmap image;
    QPixmap selectedImage;
    QFont font;
    bool selected = false;
};

#endif
