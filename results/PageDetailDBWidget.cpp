#include "PageDetailDBWidget.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "DBPageBWLFujian.h"
#include "DBPageBeiwanglu.h"
#include "DBPageConnect.h"
#include "DBPageDefault.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageLocalimg.h"
#include "DBPageMessage.h"
#include "DBPageOtherimg.h"
#include "DBPageQQ.h"
#include "DBPageQQImg.h"
#include "DBPageRili.h"
#include "DBPageSafari.h"
#include "DBPageTixing.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "DBPageWeixinimg.h"
#include "GlobalManager.h"
#include "bottomToolWidget.h"

namespace {

const int PAGE_HEIGHT = 575;

} // namespace

PageDetailDBWidget::PageDetailDBWidget(QWidget *parent)
    : QWidget(parent), pages(new QStackedLayout), bottomTool(new bottomToolWidget(this))
{
    setFixedHeight(PAGE_HEIGHT);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    GlobalManager::Instance()->setDetailDB(this);

    pages->addWidget(new DBPageConnect(this));
    pages->addWidget(new DBPageMessage(this));
    pages->addWidget(new DBPageWeixin(this));
    pages->addWidget(new DBPageQQ(this));
    pages->addWidget(new DBPageLocalimg(this));
    pages->addWidget(new DBPageWeixinimg(this));
    pages->addWidget(new DBPageQQImg(this));
    pages->addWidget(new DBPageOtherimg(this));
    pages->addWidget(new DBPageBeiwanglu(this));
    pages->addWidget(new DBPageRili(this));
    pages->addWidget(new DBPageTixing(this));
    pages->addWidget(new DBPageSafari(this));
    pages->addWidget(new DBPageBWLFujian(this));
    pages->addWidget(new DBPageWeixinFujian(this));
    pages->addWidget(new DBPageDetailQQ(this));
    pages->addWidget(new DBPageDetailWeixin(this));
    pages->addWidget(new DBPageDetailWeixinFujian(this));
    pages->addWidget(new DBPageDefault(this));
    pages->setCurrentIndex(PAGE_SCANNING);

    auto *column = new QVBoxLayout(this);
    column->addLayout(pages, 1);
    column->addWidget(bottomTool);
}

QWidget *PageDetailDBWidget::getWidget(int index) const
{
    return pages->widget(index);
}

int PageDetailDBWidget::getCurrentSelIndex() const
{
    return pages->currentIndex();
}

void PageDetailDBWidget::switchPage(int index)
{
    if (index < PAGE_COUNT)
        pages->setCurrentIndex(index);
}
