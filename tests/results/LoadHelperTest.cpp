#include <QPushButton>
#include <gtest/gtest.h>

#include "LoadHelper.h"

namespace {

const char *const THREE_RULES = "QPushButton{border-image: url(:/new/image/res/3.png);}"
                                "QPushButton:hover{border-image: url(:/new/image/res/15.png);}"
                                "QPushButton:pressed{border-image: url(:/new/image/res/27.png); }";

struct SheetCase {
    const char *name;
    QString disabled;
    QString expected;
};

TEST(LoadHelper, StyleSheetHasADisabledRuleOnlyForANonNullPath)
{
    const SheetCase cases[] = {
        {"null", QString(), THREE_RULES},
        {"empty", QString(""), QString(THREE_RULES) + "QPushButton:!enabled{border-image: url();}"},
        {"path", QString(":/new/image/res/btn-chakan-04.png"),
         QString(THREE_RULES) + "QPushButton:!enabled{border-image: url(:/new/image/res/btn-chakan-04.png);}"},
    };
    for (const SheetCase &c : cases) {
        QPushButton button;
        LoadHelper::setButtonImage(&button, ":/new/image/res/3.png", ":/new/image/res/15.png",
                                   ":/new/image/res/27.png", c.disabled);
        EXPECT_EQ(button.styleSheet(), c.expected) << c.name;
    }
}

TEST(LoadHelper, ButtonTakesTheSizeOfItsNormalPicture)
{
    QPushButton reconnect;
    LoadHelper::setButtonImage(&reconnect, ":/new/image/res/backupreconnect.png",
                               ":/new/image/res/backupreconnecth.png", ":/new/image/res/backupreconnectd.png");
    EXPECT_EQ(reconnect.minimumSize(), QSize(160, 40));
    EXPECT_EQ(reconnect.maximumSize(), QSize(160, 40));

    QPushButton missing;
    LoadHelper::setButtonImage(&missing, ":/new/image/res/none.png", ":/new/image/res/none.png",
                               ":/new/image/res/none.png");
    EXPECT_EQ(missing.maximumSize(), QSize(0, 0));
}

} // namespace
