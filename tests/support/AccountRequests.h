#ifndef LOOMFIX_TESTS_ACCOUNTREQUESTS_H
#define LOOMFIX_TESTS_ACCOUNTREQUESTS_H

#include <QObject>

#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageQQ.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "PageDetailDBWidget.h"

namespace resultstest {

// Answers the result page's account requests as the application's actions
// do, for tests of the page without the application: a chooser's view button
// opens the chosen account, an account page's switch button returns to its
// chooser.
inline void answerAccountRequests(PageDetailDBWidget &results)
{
    QObject::connect(results.weixinAccounts(), &AccountChooserPage::accountChosen, &results,
                     &PageDetailDBWidget::viewWeixinRecord);
    QObject::connect(results.qqAccounts(), &AccountChooserPage::accountChosen, &results,
                     &PageDetailDBWidget::viewQQRecord);
    QObject::connect(results.weixinAttachAccounts(), &AccountChooserPage::accountChosen, &results,
                     &PageDetailDBWidget::viewWeixinFJRecord);
    QObject::connect(results.weixinChats(), &DBPageDetailWeixin::accountSwitchRequested, &results,
                     [&results] { results.showAccountChooser(CategoryPage::WEIXIN_ACCOUNTS); });
    QObject::connect(results.qqChats(), &DBPageDetailQQ::accountSwitchRequested, &results,
                     [&results] { results.showAccountChooser(CategoryPage::QQ_ACCOUNTS); });
    QObject::connect(results.weixinAttachments(), &DBPageDetailWeixinFujian::accountSwitchRequested, &results,
                     [&results] { results.showAccountChooser(CategoryPage::WEIXIN_ATTACH_ACCOUNTS); });
}

} // namespace resultstest

#endif
