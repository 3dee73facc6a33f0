#include "RecordPanels.h"

#include <QResizeEvent>

#include "ui_calendar_view.h"
#include "ui_notes_view.h"
#include "ui_reminder_view.h"
#include "ui_safari_view.h"

notes_view::notes_view(QWidget *parent) : QWidget(parent), ui(new Ui_notes_view)
{
    ui->setupUi(this);
}

notes_view::~notes_view() = default;

void notes_view::updateItem(const NotesDataItem *item)
{
    ui->titleLabel->setText(item->title);
    ui->timeLabel->setText(item->createTime);
    ui->contentLabel->setText(item->content.isEmpty() ? tr("无") : item->content);
}

calendar_view::calendar_view(QWidget *parent) : QWidget(parent), ui(new Ui_calendar_view)
{
    ui->setupUi(this);
}

calendar_view::~calendar_view() = default;

void calendar_view::updateItem(const CalendarDataItem *item)
{
    // The whole title is in the tooltip (as written, never as markup); the
    // label shows what fits. A hidden panel's width is not yet the one its
    // page gives it: its title waits for the panel to be shown, so that a
    // long title cannot widen the panel.
    title = item->title;
    ui->titleLabel->setToolTip("<p style=\"white-space:pre\">" + title.toHtmlEscaped() + "</p>");
    if (isVisible())
        showTitle();
    else
        ui->titleLabel->clear();
    // The last modification time stands under the caption of the creation time.
    ui->createTimeLabel->setText(item->createTime);
    ui->startTimeLabel->setText(item->startTime);
    ui->finishTimeLabel->setText(item->endTime);
}

void calendar_view::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        showTitle();
}

void calendar_view::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showTitle();
}

// A title wider than the panel ends in an ellipsis instead of being cut. Its
// room leaves the side spacers their preferred widths, so that the panel asks
// its page for no more than the page gives it.
void calendar_view::showTitle()
{
    // Before the first record the label keeps the form's placeholder.
    if (ui->titleLabel->toolTip().isEmpty())
        return;
    const QMargins outer = ui->horizontalLayout_5->contentsMargins();
    const QMargins column = ui->verticalLayout->contentsMargins();
    const int spacers = ui->horizontalSpacer->sizeHint().width() + ui->horizontalSpacer_2->sizeHint().width();
    const int room = width() - outer.left() - outer.right() - spacers - column.left() - column.right() -
                     ui->label_2->maximumWidth() - ui->horizontalLayout->spacing();
    ui->titleLabel->setText(ui->titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, room));
}

reminder_view::reminder_view(QWidget *parent) : QWidget(parent), ui(new Ui_reminder_view)
{
    ui->setupUi(this);
}

reminder_view::~reminder_view() = default;

void reminder_view::updateItem(const RemindersDataItem *item)
{
    ui->titleLabel->setText(item->title);
    ui->createTimeLabel->setText(item->createTime);
    ui->finishTimeLabel->setText(item->completeTime);
    ui->statusLabel->setText(item->done ? tr("已完成") : tr("未完成"));
}

safari_view::safari_view(QWidget *parent) : QWidget(parent), ui(new Ui_safari_view)
{
    ui->setupUi(this);
}

safari_view::~safari_view() = default;

void safari_view::updateItem(const SafariDataItem *item)
{
    ui->titleLabel->setText(item->title);
    ui->scantimeLabel->setText(item->visitTime);
    ui->htmlLabel->setText(item->url);
}
