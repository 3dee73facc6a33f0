#ifndef LOOMFIX_RESULTS_RECORDPANELS_H
#define LOOMFIX_RESULTS_RECORDPANELS_H

#include <QWidget>
#include <memory>

#include "app_calendar.h"
#include "app_note.h"
#include "app_safari.h"

class Ui_notes_view;
class Ui_calendar_view;
class Ui_reminder_view;
class Ui_safari_view;

// The detail panels of the record list pages: each shows the fields of one
// record on its form. Every value label shows its text as plain text, so text
// from a backup that looks like markup is shown as written.

class notes_view : public QWidget {
    Q_OBJECT
public:
    explicit notes_view(QWidget *parent = nullptr);
    ~notes_view() override;
    void updateItem(const NotesDataItem *item);

    const std::unique_ptr<Ui_notes_view> ui;
};

class calendar_view : public QWidget {
    Q_OBJECT
public:
    explicit calendar_view(QWidget *parent = nullptr);
    ~calendar_view() override;
    void updateItem(const CalendarDataItem *item);

    const std::unique_ptr<Ui_calendar_view> ui;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showTitle();

    QString title;
};

class reminder_view : public QWidget {
    Q_OBJECT
public:
    explicit reminder_view(QWidget *parent = nullptr);
    ~reminder_view() override;
    void updateItem(const RemindersDataItem *item);

    const std::unique_ptr<Ui_reminder_view> ui;
};

class safari_view : public QWidget {
    Q_OBJECT
public:
    explicit safari_view(QWidget *parent = nullptr);
    ~safari_view() override;
    void updateItem(const SafariDataItem *item);

    const std::unique_ptr<Ui_safari_view> ui;
};

#endif
