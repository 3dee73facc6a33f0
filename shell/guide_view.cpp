#include "guide_view.h"

#include "ui_guide_view.h"

guide_view::guide_view(QWidget *parent) : QWidget(parent), ui(new Ui_guide_view)
{
    ui->setupUi(this);
    connect(ui->btnRecoveryFromBackup, &QPushButton::clicked, this, &guide_view::backupListRequested);
    connect(ui->btnReturn, &QPushButton::clicked, this, &guide_view::returnRequested);
}

guide_view::~guide_view()
{
    delete ui;
}
