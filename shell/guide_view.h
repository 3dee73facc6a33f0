#ifndef LOOMFIX_SHELL_GUIDE_VIEW_H
#define LOOMFIX_SHELL_GUIDE_VIEW_H

#include <QWidget>

class Ui_guide_view;

// Bottom page 5: the guide for a phone that cannot be used directly; one
// button asks for the backup list, the other to return to the device pages.
class guide_view : public QWidget {
    Q_OBJECT
public:
    explicit guide_view(QWidget *parent = nullptr);
    ~guide_view() override;

signals:
    void backupListRequested();
    void returnRequested();

private:
    Ui_guide_view *ui;
};

#endif
